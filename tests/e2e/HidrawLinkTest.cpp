// The link on the real hidapi adapter, against the emulated controller behind a fake /dev/hidraw0 (and, built
// again in tests/vm, against the controller as a USB device of a guest kernel under velt4on-usb).
// Each test runs twice: here it starts velt4on-sim with the options it needs, which runs the same test in a
// copy of this binary under the preload; that copy talks to the device, and this one checks the record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>

#include "SimProcess.h"
#include "link/CommandExchange.h"
#include "link/ControllerLink.h"
#include "link/DeviceHandle.h"
#include "link/DeviceInfo.h"
#include "link/HidapiTransport.h"
#include "link/SystemHotplugWatch.h"
#include "sim/EmulatedController.h"
#include "sim/UpdateFileBuilder.h"

namespace {

constexpr double kReplugLimitSeconds = 20;

// The read-info request as it must go on the wire: report id, command 1, 35 zero bytes, Crc8 0x67.
const std::string kReadInfoRequestHex = "0101" + std::string(70, '0') + "67";

std::string Hex(const std::uint8_t* data, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", data[i]);
    text += digits;
  }
  return text;
}

// Polls until the controller answers with `name` (it may be away restarting meanwhile).
bool WaitForController(ControllerLink& link, const std::string& name, DeviceInfo& info) {
  return WaitUntil([&] { return link.ReadInfo(info) == LinkOk && info.RawName() == name; },
                   kReplugLimitSeconds);
}

class HidrawLink : public testing::Test {
 protected:
  void SetUp() override {
    if (UnderSim()) {
      NoteTestRanUnderSim();
    }
  }

  HidapiTransport hidapi_;
  ControllerLink link{hidapi_};
};

TEST_F(HidrawLink, EnumeratesTheControllerWithItsStrings) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({}), 0);
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  EXPECT_TRUE(hidapi_.Enumerate(0x1234, 0x5678).empty());
  const auto entries = hidapi_.Enumerate(ControllerVendorId, ControllerProductId);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "/dev/hidraw0");
  EXPECT_EQ(entries[0].vendorId, ControllerVendorId);
  EXPECT_EQ(entries[0].productId, ControllerProductId);

  HidHandle handle = hidapi_.Open(entries[0].path);
  ASSERT_NE(handle, nullptr);
  std::u16string manufacturer;
  std::u16string product;
  EXPECT_TRUE(hidapi_.GetManufacturerString(handle, manufacturer));
  EXPECT_TRUE(hidapi_.GetProductString(handle, product));
  EXPECT_EQ(manufacturer, u"QOR");
  EXPECT_EQ(product, u"VELT4ON");
  hidapi_.Close(handle);
}

TEST_F(HidrawLink, ReadsTheIdentityWithTheExactRequestBytes) {
  constexpr std::uint32_t kSerial = 4000000001u;
  constexpr std::uint16_t kApplication = 123;
  constexpr std::uint16_t kLoader = 7;
  constexpr std::uint8_t kCode = 9;
  constexpr std::uint8_t kType = 4;
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim({"--serial", std::to_string(kSerial), "--app-version",
                                      std::to_string(kApplication), "--loader-version",
                                      std::to_string(kLoader), "--device-code", std::to_string(kCode),
                                      "--device-type", std::to_string(kType), "--record", record}),
              0);
    EXPECT_EQ(ReadLines(record), (std::vector<std::string>{kReadInfoRequestHex, "flash "}));
    return;
  }
  DeviceInfo info;
  ASSERT_EQ(link.ReadInfo(info), LinkOk);
  EXPECT_TRUE(link.DeviceHandleHeld());
  EXPECT_EQ(info.SerialNumber(), kSerial);
  EXPECT_EQ(info.ApplicationVersion(), kApplication);
  EXPECT_EQ(info.LoaderVersion(), kLoader);
  EXPECT_EQ(info.DeviceCode(), kCode);
  EXPECT_EQ(info.DeviceType(), kType);
  EXPECT_EQ(info.RawName(), kApplicationFirmwareName);
  EXPECT_EQ(info.bytes[32], 0);
}

// The hand-over write makes the application restart into its loader: the held handle fails, the bus is empty,
// and the loader is found again under the same USB identity. On a real bus the reply before the restart has
// to reach the host first, so a report sent at once may still be taken there; the one after it fails, and the
// node goes once the hub has seen the port go, well within the restart.
TEST_F(HidrawLink, RestartIsAnUnplugAndAReplug) {
  constexpr int kRestartMs = 2500;
  constexpr double kGoneLimitSeconds = 2;
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--handover", "ack", "--restart-ms", std::to_string(kRestartMs)}), 0);
    return;
  }
  DeviceInfo info;
  ASSERT_EQ(link.ReadInfo(info), LinkOk);
  const std::vector<std::uint8_t> block = VersionedImage(32, 200);
  ASSERT_EQ(link.WriteCommand(CommandWriteImage, 0, block.data(), block.size()), LinkOk);

  CommandPacket request{};
  request[kPacketCommand] = CommandReadInfo;
  SealPacket(request);
  ASSERT_TRUE(link.DeviceHandleHeld());
  LinkResult result = LinkOk;
  ASSERT_TRUE(WaitUntil(
      [&] {
        result = link.SendReport(request);
        return result != LinkOk;
      },
      kGoneLimitSeconds));
  // The handle held since the read failed, rather than the controller not being found.
  EXPECT_EQ(result, LinkExchangeFailed);
  EXPECT_FALSE(link.DeviceHandleHeld());
  ASSERT_TRUE(WaitUntil([&] { return hidapi_.Enumerate(ControllerVendorId, ControllerProductId).empty(); },
                        kGoneLimitSeconds));
  EXPECT_EQ(link.OpenDevice(), LinkDisconnected);

  ASSERT_TRUE(WaitForController(link, ControllerConfig{}.loaderName, info));
  EXPECT_EQ(hidapi_.Enumerate(ControllerVendorId, ControllerProductId).size(), 1u);
}

// The system's hotplug watch hears a restart: a link that looks at the bus only when the watch reports a
// change sees the controller go, keeps its answer while nothing happens, and finds the loader once its
// arrival is announced (without that event it would never look again).
TEST_F(HidrawLink, AWatchedLinkFindsTheControllerAgainWhenItsReturnIsAnnounced) {
  constexpr int kRestartMs = 1500;
  constexpr double kGoneLimitSeconds = 2;
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--handover", "ack", "--restart-ms", std::to_string(kRestartMs)}), 0);
    return;
  }
  const std::unique_ptr<HotplugWatch> watch = OpenSystemHotplugWatch();
#ifdef VELT4ON_REAL_USB_NODE
  if (watch == nullptr) {
    GTEST_SKIP() << "no udev daemon runs in this guest to announce the controller";
  }
#endif
  ASSERT_NE(watch, nullptr) << "the emulated bus and a guest kernel's udev both announce their changes";
  ASSERT_GE(watch->Descriptor(), 0);
  link.SetHotplugWatch(watch.get());
  DeviceInfo info;
  ASSERT_EQ(link.ReadInfo(info), LinkOk);
  const std::vector<std::uint8_t> block = VersionedImage(32, 200);
  ASSERT_EQ(link.WriteCommand(CommandWriteImage, 0, block.data(), block.size()), LinkOk);

  CommandPacket request{};
  request[kPacketCommand] = CommandReadInfo;
  SealPacket(request);
  ASSERT_TRUE(WaitUntil([&] { return link.SendReport(request) != LinkOk; }, kGoneLimitSeconds));
  ASSERT_TRUE(WaitUntil([&] { return hidapi_.Enumerate(ControllerVendorId, ControllerProductId).empty(); },
                        kGoneLimitSeconds));
  EXPECT_EQ(link.OpenDevice(), LinkDisconnected);
  const std::uint64_t whenGone = watch->Changes();

  ASSERT_TRUE(WaitUntil(
      [&] {
        watch->Wait(200);
        return link.ReadInfo(info) == LinkOk && info.RawName() == ControllerConfig{}.loaderName;
      },
      kReplugLimitSeconds));
  EXPECT_GT(watch->Changes(), whenGone);
}

// Another program under the same harness opening its own watch, with the same descriptor number, takes
// nothing from this one: each program has an event stream of its own.
TEST_F(HidrawLink, AWatchOfAnotherProgramLeavesThisOneItsEvents) {
  constexpr int kRestartMs = 1500;
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--handover", "ack", "--restart-ms", std::to_string(kRestartMs)}), 0);
    return;
  }
  const std::unique_ptr<HotplugWatch> watch = OpenSystemHotplugWatch();
#ifdef VELT4ON_REAL_USB_NODE
  if (watch == nullptr) {
    GTEST_SKIP() << "no udev daemon runs in this guest to announce the controller";
  }
#endif
  ASSERT_NE(watch, nullptr);
  const int descriptor = watch->Descriptor();
  ASSERT_GE(descriptor, 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    // Its monitor takes the number this one's has.
    ::close(descriptor);
    const std::unique_ptr<HotplugWatch> its = OpenSystemHotplugWatch();
    const char made = its != nullptr && its->Descriptor() == descriptor ? 1 : 0;
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &made, 1);
    for (;;) {
      ::pause();
    }
  }
  ASSERT_GT(other, 0);
  ::close(ready[1]);
  char made = 0;
  const bool told = ::read(ready[0], &made, 1) == 1;
  ::close(ready[0]);
  const std::uint64_t before = watch->Changes();
  DeviceInfo info;
  const bool restarted = told && made == 1 && link.ReadInfo(info) == LinkOk && [&] {
    const std::vector<std::uint8_t> block = VersionedImage(32, 200);
    return link.WriteCommand(CommandWriteImage, 0, block.data(), block.size()) == LinkOk;
  }();
  // The controller leaves for its restart and comes back: both are heard here.
  const bool heard = restarted && WaitUntil(
                                      [&] {
                                        watch->Wait(200);
                                        return watch->Changes() > before;
                                      },
                                      kReplugLimitSeconds);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ASSERT_TRUE(told && made == 1) << "the other program's watch did not take descriptor " << descriptor;
  ASSERT_TRUE(restarted);
  EXPECT_TRUE(heard);
}

TEST_F(HidrawLink, LoaderStoresTheImageAndBootsIt) {
  constexpr std::uint16_t kVersion = 321;
  const std::vector<std::uint8_t> image = VersionedImage(1000, kVersion);
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim(
                  {"--mode", "loader", "--boot-after-ms", "300", "--restart-ms", "200", "--record", record}),
              0);
    const std::vector<std::string> lines = ReadLines(record);
    ASSERT_GE(lines.size(), 33u);
    // 31 blocks of 32 bytes and one of 8, at offsets 0, 32, ... 992.
    for (std::size_t block = 0; block < 32; ++block) {
      const std::size_t offset = block * 32;
      const std::size_t length = std::min<std::size_t>(32, image.size() - offset);
      CommandPacket expected{};
      expected[kPacketCommand] = CommandWriteImage | kWriteFlag;
      SetPacketOffset(expected, static_cast<std::uint16_t>(offset));
      expected[kPacketLength] = static_cast<std::uint8_t>(length);
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), length,
                  expected.begin() + kPacketData);
      SealPacket(expected);
      EXPECT_EQ(lines[block], Hex(expected.data(), expected.size())) << "block " << block;
    }
    EXPECT_EQ(lines.back(), "flash " + Hex(image.data(), image.size()));
    return;
  }
  ASSERT_EQ(link.WriteBlocks(CommandWriteImage, 0, image.data(), image.size(), 32, ProgressSink{}), LinkOk);
  DeviceInfo info;
  ASSERT_TRUE(WaitForController(link, std::string(kApplicationFirmwareName), info));
  EXPECT_EQ(info.ApplicationVersion(), kVersion);
}

TEST_F(HidrawLink, SkipsADeviceWithOtherStringsEnumeratedFirst) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--decoy", "QOR,VELT4ON-2"}), 0);
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  const auto entries = hidapi_.Enumerate(ControllerVendorId, ControllerProductId);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "/dev/hidraw1");
  ASSERT_EQ(link.OpenDevice(), LinkOk);
  DeviceInfo info;
  EXPECT_EQ(link.ReadInfo(info), LinkOk);
  EXPECT_EQ(info.RawName(), kApplicationFirmwareName);
}

TEST_F(HidrawLink, FindsNothingOnAnEmptyBus) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--no-device"}), 0);
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  EXPECT_TRUE(hidapi_.Enumerate(ControllerVendorId, ControllerProductId).empty());
  OpenFailure failure = OpenFailure::None;
  EXPECT_EQ(hidapi_.Open("/dev/hidraw0", &failure), nullptr);
  EXPECT_EQ(failure, OpenFailure::Unavailable) << "an absent node is not a refused one";
  DeviceInfo info;
  EXPECT_EQ(link.ReadInfo(info), LinkDisconnected);
}

// A node without an access rule for this user: enumerated, refused, and reported as such rather than as an
// absent controller.
TEST_F(HidrawLink, ReportsANodeThisUserMayNotOpen) {
#ifdef VELT4ON_REAL_USB_NODE
  GTEST_SKIP()
      << "a real node's permissions come from udev: the guest's udev rule tests cover a refused node";
#endif
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim({"--node-denied", "--record", record}), 0);
    EXPECT_EQ(ReadLines(record), std::vector<std::string>{"flash "}) << "nothing reached the controller";
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  const auto entries = hidapi_.Enumerate(ControllerVendorId, ControllerProductId);
  ASSERT_EQ(entries.size(), 1u);
  OpenFailure failure = OpenFailure::None;
  EXPECT_EQ(hidapi_.Open(entries[0].path, &failure), nullptr);
  EXPECT_EQ(failure, OpenFailure::Denied);
  DeviceInfo info;
  EXPECT_EQ(link.ReadInfo(info), LinkNoPermission);
  EXPECT_FALSE(link.DeviceHandleHeld());
}

// A device with the controller's ids whose strings differ in any way is not the controller.
struct OtherStrings {
  const char* name;
  std::vector<std::string> harnessOptions;
};

// The case's name is the test's name in CTest.
void PrintTo(const OtherStrings& strings, std::ostream* out) {
  *out << strings.name;
}

class HidrawOtherStrings : public HidrawLink, public testing::WithParamInterface<OtherStrings> {};

TEST_P(HidrawOtherStrings, AreNotTheController) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim(GetParam().harnessOptions), 0);
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  EXPECT_EQ(hidapi_.Enumerate(ControllerVendorId, ControllerProductId).size(), 1u);
  EXPECT_EQ(link.OpenDevice(), LinkDisconnected);
  EXPECT_FALSE(link.DeviceHandleHeld());
}

INSTANTIATE_TEST_SUITE_P(Strings, HidrawOtherStrings,
                         testing::Values(OtherStrings{"ManufacturerInOtherCase", {"--manufacturer", "qor"}},
                                         OtherStrings{"LongerProduct", {"--product", "VELT4ON2"}},
                                         // A Cyrillic capital O: narrowed to '?', it can never match.
                                         OtherStrings{"ProductWithAWideCharacter",
                                                      {"--product", "VELT4\xD0\x9EN"}}),
                         testing::PrintToStringParamName());

}  // namespace
