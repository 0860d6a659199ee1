// velt4on-sim as a process supervisor: exit codes, time-outs, signals and the testbed's clean-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SimProcess.h"

namespace {

std::vector<std::string> Sim(std::vector<std::string> options, const std::string& script) {
  std::vector<std::string> arguments = {SimPath()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"--", "/bin/sh", "-c", script});
  return arguments;
}

std::string FirstLine(const std::string& path) {
  const std::vector<std::string> lines = ReadLines(path);
  return lines.empty() ? std::string() : lines[0];
}

// Waits until `path` holds a line and returns it.
std::string AwaitLine(const std::string& path) {
  std::string line;
  WaitUntil([&] { return !(line = FirstLine(path)).empty(); }, 30);
  return line;
}

TEST(Harness, ExitsWithTheProgramsCodeAndRemovesTheTestbed) {
  TempDir dir;
  const std::string seen = dir.File("seen");
  const int code =
      RunProcess(Sim({"--timeout", "60"}, "echo \"$UMOCKDEV_DIR $LD_PRELOAD\" > " + seen +
                                              "; test -e /sys/class/hidraw/hidraw0 || exit 99; exit 7"));
  EXPECT_EQ(code, 7);
  const std::string line = FirstLine(seen);
  const std::string testbed = line.substr(0, line.find(' '));
  ASSERT_FALSE(testbed.empty());
  EXPECT_NE(line.find("libumockdev-preload.so"), std::string::npos) << line;
  EXPECT_FALSE(std::filesystem::exists(testbed)) << testbed;
}

TEST(Harness, ReportsAProgramEndedBySignal) {
  EXPECT_EQ(RunProcess(Sim({"--timeout", "60"}, "kill -KILL $$")), 128 + SIGKILL);
}

TEST(Harness, ProgramThatCannotRunGives127) {
  EXPECT_EQ(RunProcess({SimPath(), "--", "/nonexistent/program"}), 127);
}

TEST(Harness, RejectsBadOptionsWithoutRunningAnything) {
  TempDir dir;
  const std::string ran = dir.File("ran");
  EXPECT_EQ(RunProcess(Sim({"--serial", "-1"}, "touch " + ran)), 2);
  EXPECT_EQ(RunProcess({SimPath(), "--mode", "app"}), 2);
  EXPECT_FALSE(std::filesystem::exists(ran));
}

TEST(Harness, TimeOutKillsEverythingTheProgramStarted) {
  TempDir dir;
  const std::string pids = dir.File("pids");
  // The shell and a grandchild that ignores SIGTERM: both must go.
  const pid_t harness = StartProcess(
      Sim({"--timeout", "0.5"}, "trap '' TERM; sleep 60 & echo \"$$ $!\" > " + pids + "; wait; sleep 60"));
  ASSERT_GT(harness, 0);
  const std::string line = AwaitLine(pids);
  EXPECT_EQ(WaitProcess(harness, 60), 124);
  ASSERT_FALSE(line.empty());
  const pid_t shell = std::stoi(line.substr(0, line.find(' ')));
  const pid_t sleeper = std::stoi(line.substr(line.find(' ') + 1));
  EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(shell) && !ProcessExists(sleeper); }, 10));
}

TEST(Harness, ForwardsTerminationSignalsToTheProgram) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const std::string ready = dir.File("ready");
    const pid_t harness =
        StartProcess(Sim({"--timeout", "60"},
                         "trap 'exit 42' TERM INT; echo $$ > " + ready + "; while :; do sleep 0.05; done"));
    ASSERT_GT(harness, 0);
    ASSERT_FALSE(AwaitLine(ready).empty());
    kill(harness, signal);
    EXPECT_EQ(WaitProcess(harness, 60), 42);
  }
}

TEST(Harness, ProgramDiesWithAHarnessKilledHard) {
  TempDir dir;
  const std::string seen = dir.File("seen");
  const pid_t harness = StartProcess(
      Sim({}, "echo \"$$ $UMOCKDEV_DIR\" > " + seen + "; trap '' TERM HUP; while :; do sleep 0.05; done"));
  ASSERT_GT(harness, 0);
  const std::string line = AwaitLine(seen);
  ASSERT_FALSE(line.empty());
  kill(harness, SIGKILL);
  EXPECT_EQ(WaitProcess(harness, 30), 128 + SIGKILL);
  const pid_t program = std::stoi(line.substr(0, line.find(' ')));
  EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(program); }, 10));
  // A harness killed hard cannot clean up: its testbed is left for whoever killed it.
  std::error_code ignored;
  std::filesystem::remove_all(line.substr(line.find(' ') + 1), ignored);
}

}  // namespace
