// The real program (offscreen) under velt4on-sim: it finds the controller and polls it over hidraw, and a
// termination signal closes it as the user closing its window would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "SimProcess.h"

namespace {

// The read-info request as it must go on the wire: report id, command 1, 35 zero bytes, Crc8 0x67.
const std::string kReadInfoRequestHex = "0101" + std::string(70, '0') + "67";

// The program copied into a directory of its own, so that its settings file (beside it) and its
// single-instance lock (in the runtime directory) belong to this test alone.
class ProgramCopy {
 public:
  ProgramCopy() {
    std::filesystem::copy_file(VELT4ON_PROGRAM_PATH, Program());
    std::filesystem::create_directory(RuntimeDir());
    chmod(RuntimeDir().c_str(), 0700);
  }
  std::string Program() const { return dir_.File("velt4on-update"); }
  std::string Settings() const { return dir_.File("velt4on-update.ini"); }
  std::string Record() const { return dir_.File("record"); }
  std::string RuntimeDir() const { return dir_.File("run"); }

  // Starts velt4on-sim with the program; returns the harness' id.
  pid_t Start(const std::vector<std::string>& harnessOptions,
              const std::vector<std::string>& extraEnvironment = {}) const {
    std::vector<std::string> arguments = {SimPath(), "--record", Record(), "--timeout", "90"};
    arguments.insert(arguments.end(), harnessOptions.begin(), harnessOptions.end());
    arguments.insert(arguments.end(), {"--", Program()});
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + RuntimeDir(),
                                            "XDG_CONFIG_HOME=" + dir_.File("config")};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return StartProcess(arguments, environment);
  }

 private:
  TempDir dir_;
};

// The program is the harness' only child.
pid_t ChildOf(pid_t harness) {
  pid_t child = -1;
  WaitUntil(
      [&] {
        std::ifstream children("/proc/" + std::to_string(harness) + "/task/" + std::to_string(harness) +
                               "/children");
        return static_cast<bool>(children >> child);
      },
      30);
  return child;
}

std::vector<std::string> Reports(const std::string& record) {
  std::vector<std::string> lines = ReadLines(record);
  if (!lines.empty() && lines.back().rfind("flash ", 0) == 0) {
    lines.pop_back();
  }
  return lines;
}

// The keys of one section, in file order.
std::vector<std::string> SectionKeys(const std::string& path, const std::string& section) {
  std::vector<std::string> keys;
  bool inside = false;
  for (const std::string& line : ReadLines(path)) {
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
    } else if (inside && line.find('=') != std::string::npos) {
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

class ProgramCloses : public testing::TestWithParam<int> {};

TEST_P(ProgramCloses, OnASignalAfterPollingTheController) {
  ProgramCopy copy;
  // English, stored by an earlier run: the close must save the settings it loaded, not the defaults.
  std::ofstream(copy.Settings()) << "[MainSettings]\nLang=1\n";
  const pid_t harness = copy.Start({});
  ASSERT_GT(harness, 0);
  const pid_t program = ChildOf(harness);
  ASSERT_GT(program, 0);

  // Polls every 200 ms: three of them show a program that is up and running its monitor.
  const bool polled = WaitUntil([&] { return Reports(copy.Record()).size() >= 3; }, 60);
  kill(program, GetParam());
  EXPECT_EQ(WaitProcess(harness, 60), 0);
  ASSERT_TRUE(polled);

  const std::vector<std::string> reports = Reports(copy.Record());
  for (const std::string& report : reports) {
    EXPECT_EQ(report, kReadInfoRequestHex);
  }
  EXPECT_EQ(SectionKeys(copy.Settings(), "MainSettings"),
            (std::vector<std::string>{"Lang", "MainTop", "MainLeft", "ActivePage", "Log", "Debug"}));
  const std::string settings = ReadTextFile(copy.Settings());
  EXPECT_NE(settings.find("Lang=1\n"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramCloses, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGTERM ? std::string("Term") : std::string("Interrupt");
                         });

// Asked to by the start benchmark, the program ends by itself once its window is painted, as a success and
// without closing: no settings are written.
TEST(ProgramStart, EndsAfterTheFirstFrameWhenAsked) {
  ProgramCopy copy;
  const pid_t harness = copy.Start({}, {"VELT4ON_EXIT_AFTER_SHOW=1"});
  ASSERT_GT(harness, 0);
  EXPECT_EQ(WaitProcess(harness, 60), 0);
  EXPECT_FALSE(std::filesystem::exists(copy.Settings()));
}

}  // namespace
