#include "sim/harness/ChildProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr auto kIdleInterval = std::chrono::milliseconds(10);
constexpr auto kTerminateGrace = std::chrono::seconds(3);

sigset_t SupervisedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  for (const int signal : kForwardedSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

bool IsForwarded(int signal) {
  for (const int forwarded : kForwardedSignals) {
    if (signal == forwarded) {
      return true;
    }
  }
  return false;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return kExitHarnessFailed;
}

// The controlling terminal, opened, when this process is in its foreground; else -1.
int ForegroundTerminal() {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0 && tcgetpgrp(terminal) != getpgrp()) {
    close(terminal);
    return -1;
  }
  return terminal;
}

// A process outside the terminal's foreground that sets it is stopped by SIGTTOU unless it blocks that.
void SetForeground(int terminal, pid_t group) {
  sigset_t stopSignal;
  sigset_t previous;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &stopSignal, &previous);
  tcsetpgrp(terminal, group);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::vector<char*> PointerArray(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

void BlockSupervisedSignals() {
  const sigset_t set = SupervisedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::vector<std::string> PreloadedEnvironment(char** environment, const std::string& preloadLibrary) {
  std::vector<std::string> result;
  std::string preload = preloadLibrary;
  std::string asanOptions;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("LD_PRELOAD=", 0) == 0) {
      const std::string others = text.substr(std::strlen("LD_PRELOAD="));
      if (!others.empty()) {
        preload += " " + others;
      }
    } else if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      asanOptions = text.substr(std::strlen("ASAN_OPTIONS="));
    } else {
      result.push_back(text);
    }
  }
  if (asanOptions.find("verify_asan_link_order") == std::string::npos) {
    asanOptions += asanOptions.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
  }
  result.push_back("LD_PRELOAD=" + preload);
  result.push_back("ASAN_OPTIONS=" + asanOptions);
  return result;
}

ChildProcess::~ChildProcess() {
  if (terminal_ >= 0) {
    close(terminal_);
  }
}

bool ChildProcess::Start(const std::vector<std::string>& program, const std::vector<std::string>& environment,
                         std::string& error, int& exitCode) {
  name_ = program.at(0);
  terminal_ = ForegroundTerminal();
  const int terminal = terminal_;
  std::vector<char*> arguments = PointerArray(program);
  std::vector<char*> variables = PointerArray(environment);
  // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
  int execStatus[2];
  if (pipe2(execStatus, O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    exitCode = kExitHarnessFailed;
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    exitCode = kExitHarnessFailed;
    close(execStatus[0]);
    close(execStatus[1]);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on: umockdev's worker thread may hold locks of this copy.
    close(execStatus[0]);
    setpgid(0, 0);
    // Both sides hand the terminal over, so that it is the program's whichever runs first.
    if (terminal >= 0) {
      sigset_t stopSignal;
      sigemptyset(&stopSignal);
      sigaddset(&stopSignal, SIGTTOU);
      sigprocmask(SIG_BLOCK, &stopSignal, nullptr);
      tcsetpgrp(terminal, getpid());
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
      _exit(kExitHarnessFailed);
    }
    // The program starts as under a shell: no signal ignored (this process ignores SIGPIPE, and an ignored
    // signal would pass through exec), none blocked.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe(arguments[0], arguments.data(), variables.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = write(execStatus[1], &failure, sizeof failure);
    _exit(kExitNotFound);
  }
  setpgid(pid, pid);
  if (terminal_ >= 0) {
    SetForeground(terminal_, pid);
  }
  close(execStatus[1]);
  int failure = 0;
  ssize_t got = 0;
  do {
    got = read(execStatus[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(execStatus[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    waitpid(pid, nullptr, 0);
    MoveForeground(pid, getpgrp());
    error = "cannot run " + name_ + ": " + std::strerror(failure);
    exitCode = failure == ENOENT ? kExitNotFound : kExitCannotExecute;
    return false;
  }
  pid_ = pid;
  return true;
}

int ChildProcess::Supervise(double timeoutSeconds, const std::function<void()>& idle) {
  using Clock = std::chrono::steady_clock;
  const sigset_t signals = SupervisedSignals();
  const bool limited = timeoutSeconds > 0;
  Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(timeoutSeconds));
  const timespec wait{0, std::chrono::nanoseconds(kIdleInterval).count()};

  for (;;) {
    siginfo_t info;
    const int signal = sigtimedwait(&signals, &info, &wait);
    if (signal > 0 && IsForwarded(signal)) {
      kill(-pid_, signal);
    }
    int status = 0;
    const pid_t changed = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (changed == pid_ && WIFSTOPPED(status)) {
      // The time-out counts the time the program runs, not the time it is stopped.
      const Clock::time_point stopped = Clock::now();
      FollowStop();
      deadline += Clock::now() - stopped;
    } else if (changed == pid_) {
      MoveForeground(pid_, getpgrp());
      // Whatever the program left running in its group would outlive the testbed it depends on.
      kill(-pid_, SIGTERM);
      if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "velt4on-sim: %s ended by signal %d (%s)\n", name_.c_str(), WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
      }
      return ExitCodeOf(status);
    }
    idle();
    if (limited && Clock::now() >= deadline) {
      break;
    }
  }

  MoveForeground(pid_, getpgrp());
  std::fprintf(stderr, "velt4on-sim: %s still ran after %g s; killing it\n", name_.c_str(), timeoutSeconds);
  kill(-pid_, SIGTERM);
  const Clock::time_point graceEnd = Clock::now() + kTerminateGrace;
  while (Clock::now() < graceEnd) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      kill(-pid_, SIGKILL);
      return kExitTimeout;
    }
    idle();
    std::this_thread::sleep_for(kIdleInterval);
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  return kExitTimeout;
}

void ChildProcess::FollowStop() {
  // Without a terminal, a stopped program is left to whoever stopped it.
  if (terminal_ < 0) {
    return;
  }
  MoveForeground(pid_, getpgrp());
  // Returns once velt4on-sim is continued (fg or bg in the shell).
  kill(getpid(), SIGSTOP);
  MoveForeground(getpgrp(), pid_);
  kill(-pid_, SIGCONT);
}

void ChildProcess::MoveForeground(pid_t from, pid_t group) const {
  if (terminal_ < 0) {
    return;
  }
  const pid_t foreground = tcgetpgrp(terminal_);
  // A group whose processes have all ended may leave the terminal without a foreground.
  if (foreground == from || (from != getpgrp() && foreground <= 0)) {
    SetForeground(terminal_, group);
  }
}
