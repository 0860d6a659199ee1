// velt4on-sim as a process supervisor: exit codes, time-outs, signals and the testbed's clean-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// velt4on-sim started as a shell starts a command in a terminal: a session of its own (standing in for the
// shell's job) on a new pseudo-terminal, in its foreground.
class TerminalSession {
 public:
  explicit TerminalSession(const std::vector<std::string>& arguments) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
      ADD_FAILURE() << "cannot create a pseudo-terminal";
      return;
    }
    const std::string slave = ptsname(master_);
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copy) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // A session leader that opens a terminal makes it its controlling terminal, its group the foreground.
      setsid();
      const int terminal = open(slave.c_str(), O_RDWR);
      if (terminal < 0) {
        _exit(125);
      }
      dup2(terminal, 0);
      dup2(terminal, 1);
      dup2(terminal, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~TerminalSession() {
    // After a failure: ended as a user would end it, so that it removes its testbed (killed hard if need be).
    if (pid_ > 0 && ProcessExists(pid_)) {
      kill(pid_, SIGTERM);
      kill(pid_, SIGCONT);
      WaitProcess(pid_, 10);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  pid_t Pid() const { return pid_; }
  pid_t Foreground() const { return tcgetpgrp(master_); }

  // Typing on the terminal's keyboard.
  void Type(const std::string& text) const {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Reads what the terminal shows until `text` appears in it (true), it closes, or 30 s pass.
  bool Shows(const std::string& text) {
    const bool shown = WaitUntil(
        [&] {
          pollfd ready{master_, POLLIN, 0};
          char buffer[256];
          while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
              break;
            }
            screen_.append(buffer, static_cast<std::size_t>(count));
          }
          return screen_.find(text) != std::string::npos;
        },
        30);
    if (!shown) {
      ADD_FAILURE() << "the terminal shows: " << screen_;
    }
    return shown;
  }

  // Waits up to 30 s for velt4on-sim to stop, as the shell waits for its job.
  bool Stops() {
    int status = 0;
    return WaitUntil(
        [&] { return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status); }, 30);
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

TEST(HarnessInATerminal, TheProgramReadsTheTerminalItRunsIn) {
  TerminalSession terminal(Sim({"--timeout", "60"}, "printf 'answer? '; read answer; echo \"got $answer\""));
  ASSERT_GT(terminal.Pid(), 0);
  ASSERT_TRUE(terminal.Shows("answer? "));
  terminal.Type("yes\n");
  EXPECT_TRUE(terminal.Shows("got yes"));
  EXPECT_EQ(WaitProcess(terminal.Pid(), 60), 0);
}

// Ctrl+Z stops the program; velt4on-sim takes the terminal back and stops too, as a job the shell can
// continue; continued, it gives the program the terminal again.
TEST(HarnessInATerminal, StopsWithTheProgramAndContinuesIt) {
  TerminalSession terminal(Sim({"--timeout", "60"}, "printf 'ready '; read answer; echo \"got $answer\""));
  ASSERT_GT(terminal.Pid(), 0);
  ASSERT_TRUE(terminal.Shows("ready "));
  EXPECT_NE(terminal.Foreground(), terminal.Pid());
  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.Stops());
  EXPECT_EQ(terminal.Foreground(), terminal.Pid());
  kill(terminal.Pid(), SIGCONT);
  terminal.Type("later\n");
  EXPECT_TRUE(terminal.Shows("got later"));
  EXPECT_EQ(WaitProcess(terminal.Pid(), 60), 0);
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

// As under a shell: no signal ignored or blocked in the program (an ignored SIGPIPE would hide that a
// reader leaving a pipe ends it). Signals 32 and 33 are the C library's own, out of every program's reach.
TEST(Harness, StartsTheProgramWithTheStandardSignalHandling) {
  TempDir dir;
  const std::string seen = dir.File("seen");
  ASSERT_EQ(RunProcess(Sim({"--timeout", "60"}, "exec grep -E '^Sig(Ign|Blk):' /proc/self/status > " + seen)),
            0);
  const std::vector<std::string> lines = ReadLines(seen);
  ASSERT_EQ(lines.size(), 2u);
  constexpr unsigned long long kLibrarysOwn = 3ull << 31;
  for (const std::string& line : lines) {
    const unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    EXPECT_EQ(mask & ~kLibrarysOwn, 0u) << line;
  }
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
