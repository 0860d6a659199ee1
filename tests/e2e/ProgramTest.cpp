// The real program (offscreen) under velt4on-sim: it finds the controller and polls it over hidraw, a
// termination signal closes it as the user closing its window would, and its polls leave no descriptor open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

#include "SimProcess.h"

namespace {

// The read-info request as it must go on the wire: report id, command 1, 35 zero bytes, Crc8 0x67.
const std::string kReadInfoRequestHex = "0101" + std::string(70, '0') + "67";

// The program copied into a directory of its own, so that its settings file (beside it) belongs to this test
// alone, as its single-instance lock does (in the test's own network namespace); a runtime directory of its
// own spares it Qt's complaint about a missing one.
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

// The program's open descriptors, each as what it refers to, counted.
std::map<std::string, int> OpenDescriptors(pid_t program) {
  std::map<std::string, int> targets;
  std::error_code error;
  const std::filesystem::path folder = "/proc/" + std::to_string(program) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code unreadable;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), unreadable);
    // Sockets and pipes are told apart by kind only: their numbers change with every one opened.
    std::string kind = target.string();
    kind = kind.substr(0, kind.find(":["));
    ++targets[unreadable ? std::string("?") : kind];
  }
  return targets;
}

int Total(const std::map<std::string, int>& descriptors) {
  int total = 0;
  for (const auto& [kind, count] : descriptors) {
    total += count;
  }
  return total;
}

// The fewest descriptors of a few looks 20 ms apart, so that a file the program has open for a moment (a font
// while it paints) does not count; a leaked one stays.
std::map<std::string, int> SteadyDescriptors(pid_t program) {
  std::map<std::string, int> fewest = OpenDescriptors(program);
  for (int look = 1; look < 5; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::map<std::string, int> now = OpenDescriptors(program);
    if (Total(now) < Total(fewest)) {
      fewest = std::move(now);
    }
  }
  return fewest;
}

std::string Describe(const std::map<std::string, int>& descriptors) {
  std::ostringstream text;
  for (const auto& [kind, count] : descriptors) {
    text << count << " x " << kind << "\n";
  }
  return text.str();
}

struct BusCase {
  const char* name;
  std::vector<std::string> harnessOptions;
  bool attached;
};

void PrintTo(const BusCase& bus, std::ostream* out) {
  *out << bus.name;
}

class ProgramDescriptors : public testing::TestWithParam<BusCase> {};

// The window polls the bus every 200 ms for as long as it runs: whatever a poll opens, it closes again,
// whether it finds the controller, nothing, or a node it may not open.
TEST_P(ProgramDescriptors, StayTheSameOverAHundredPolls) {
  constexpr int kPolls = 100;
  constexpr auto kPollInterval = std::chrono::milliseconds(200);
  ProgramCopy copy;
  const pid_t harness = copy.Start(GetParam().harnessOptions);
  ASSERT_GT(harness, 0);
  const pid_t program = ChildOf(harness);
  ASSERT_GT(program, 0);
  if (GetParam().attached) {
    ASSERT_TRUE(WaitUntil([&] { return !Reports(copy.Record()).empty(); }, 60))
        << "no poll reached the controller";
  }
  // Started up: the count has not changed for a second (five polls).
  std::map<std::string, int> start;
  int unchanged = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::map<std::string, int> now = SteadyDescriptors(program);
        unchanged = now == start ? unchanged + 1 : 0;
        start = std::move(now);
        std::this_thread::sleep_for(kPollInterval);
        return unchanged >= 5;
      },
      30))
      << "the open descriptors never settled; last seen:\n"
      << Describe(start);
  ASSERT_TRUE(ProcessExists(program)) << "the program ended while it started";

  const std::size_t reportsAtStart = Reports(copy.Record()).size();
  for (int look = 1; look <= kPolls / 10; ++look) {
    if (GetParam().attached) {
      // Each poll of an attached controller is one request it receives.
      ASSERT_TRUE(WaitUntil(
          [&] {
            return Reports(copy.Record()).size() >= reportsAtStart + static_cast<std::size_t>(look) * 10;
          },
          30));
    } else {
      std::this_thread::sleep_for(kPollInterval * 10);
    }
    ASSERT_TRUE(ProcessExists(program)) << "the program ended after about " << (look - 1) * 10 << " polls";
    const std::map<std::string, int> now = SteadyDescriptors(program);
    ASSERT_EQ(Total(now), Total(start)) << "after about " << look * 10 << " polls; at the start:\n"
                                        << Describe(start) << "now:\n"
                                        << Describe(now);
  }

  kill(program, SIGTERM);
  EXPECT_EQ(WaitProcess(harness, 60), 0);
}

INSTANTIATE_TEST_SUITE_P(Buses, ProgramDescriptors,
                         testing::Values(BusCase{"NodeDenied", {"--node-denied"}, false},
                                         BusCase{"NoController", {"--no-device"}, false},
                                         BusCase{"ControllerAttached", {}, true}),
                         [](const testing::TestParamInfo<BusCase>& bus) {
                           return std::string(bus.param.name);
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
