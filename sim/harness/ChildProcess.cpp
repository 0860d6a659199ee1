#include "sim/harness/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

bool ChildProcess::Start(const std::vector<std::string>& program, const std::vector<std::string>& environment,
                         std::string& error, int& exitCode) {
  name_ = program.at(0);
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
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
      _exit(kExitHarnessFailed);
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
  close(execStatus[1]);
  int failure = 0;
  ssize_t got = 0;
  do {
    got = read(execStatus[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(execStatus[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    waitpid(pid, nullptr, 0);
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
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(timeoutSeconds));
  const timespec wait{0, std::chrono::nanoseconds(kIdleInterval).count()};

  for (;;) {
    siginfo_t info;
    const int signal = sigtimedwait(&signals, &info, &wait);
    if (signal > 0 && IsForwarded(signal)) {
      kill(-pid_, signal);
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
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
