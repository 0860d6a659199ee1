/*
 * Wires a link and its monitor to emulated controllers through an in-process bus, all running on
 * the fake clock of `env`. Tests add controllers, write update files into a lazily made directory,
 * then compare the reports and flash contents with the two helpers at the end.
 */
#include "ControllerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lang/Utf8Path.h"
#include "update/UpdateFile.h"

namespace {

std::filesystem::path TestDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : "outside-a-test-" + std::to_string(std::random_device{}());
  // One folder per test: the slashes of parameterised names would leave their parents behind.
  std::replace(name.begin(), name.end(), '/', '_');
  return std::filesystem::path(::testing::TempDir()) / "velt4on-rig" / name;
}

}  // namespace

// The monitor needs the finished link, so `env` learns of it last; until then its event loop runs
// no poll timer.
ControllerRig::ControllerRig() : link(transport, env.Hooks(), &env.shell), monitor(link) {
  env.monitor = &monitor;
}

ControllerRig::~ControllerRig() {
  // Drop the link's handle while the bus still exists.
  link.CloseDevice();
  if (!directory_.empty()) {
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

const std::filesystem::path& ControllerRig::Directory() {
  if (directory_.empty()) {
    directory_ = TestDirectory();
    // Clears what an interrupted earlier run of the same test may have left.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  return directory_;
}

EmulatedController& ControllerRig::Add(ControllerConfig config, SimDeviceSpec spec) {
  if (spec.path.empty()) {
    spec.path = "sim-" + std::to_string(controllers.size());
    // Each on a port of its own, as the system names them on Linux.
    spec.port = "1-" + std::to_string(controllers.size() + 1);
  }
  // Stored before the bus gets its reference; the deque keeps that reference valid as more are
  // added. The callback reads `now` directly, since Read() would advance the clock.
  controllers.emplace_back(std::move(config), [this] { return env.clock.now; });
  transport.AddDevice(std::move(spec), controllers.back());
  return controllers.back();
}

std::string ControllerRig::Write(const std::string& name, const UpdateFileBuilder& file) {
  return Write(name, file.Build());
}

std::string ControllerRig::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = Utf8FromPath(Directory() / PathFromUtf8(name));
  EXPECT_TRUE(WriteFileBytes(path, bytes)) << path;
  return path;
}

std::vector<CommandPacket> ImageWrites(EmulatedController& controller) {
  std::vector<CommandPacket> writes;
  for (const CommandPacket& report : controller.ReceivedReports()) {
    if (report[kPacketCommand] == (CommandWriteImage | kWriteFlag)) {
      writes.push_back(report);
    }
  }
  return writes;
}

std::vector<std::uint8_t> ExpectedFlash(const std::vector<std::uint8_t>& file) {
  // `file` must hold at least the header, or the range is invalid.
  std::vector<std::uint8_t> flash(file.begin() + kUpdateHeaderSize, file.end());
  flash.resize(flash.size() + kUpdateTrailingBytes, 0);
  return flash;
}
