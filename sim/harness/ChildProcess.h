#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Exit codes of velt4on-sim besides the program's own.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeout = 124;
inline constexpr int kExitHarnessFailed = 125;
inline constexpr int kExitCannotExecute = 126;
inline constexpr int kExitNotFound = 127;

// Blocks the signals that the supervision waits for (child ended, termination requests) in the calling thread
// and in every thread it starts afterwards: call it first, before umockdev starts its worker thread.
void BlockSupervisedSignals();

// This process's environment for the program: the umockdev preload in front of any LD_PRELOAD, and
// AddressSanitizer told not to insist on being the first library (the preload is).
std::vector<std::string> PreloadedEnvironment(char** environment, const std::string& preloadLibrary);

// The program under test, run in its own process group so that a time-out or a forwarded signal reaches
// everything it started. It is killed if velt4on-sim itself dies.
//
// Started from a terminal in which velt4on-sim runs in the foreground, the program's group becomes the
// terminal's foreground while it runs, so that it can read the terminal (a question it asks) and gets the
// keyboard's signals itself. When it is stopped (Ctrl+Z), velt4on-sim takes the terminal back and stops
// too, so that the shell sees the job stopped; continued, it continues the program and, when it is in the
// foreground again, gives it the terminal again.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False with `error` when the program cannot be started; `exitCode` then says why (126 or 127).
  bool Start(const std::vector<std::string>& program, const std::vector<std::string>& environment,
             std::string& error, int& exitCode);

  // Waits for the program to end, forwarding SIGTERM, SIGINT, SIGHUP and SIGQUIT to it and calling `idle`
  // about every 10 ms. With a time-out above 0 the program is killed when it runs longer (kExitTimeout).
  // Returns its exit code, or 128 + the signal that ended it.
  int Supervise(double timeoutSeconds, const std::function<void()>& idle);

 private:
  // The program was stopped: stops velt4on-sim the same way, and continues the program after it.
  void FollowStop();
  // Gives the terminal's foreground to `group` if it is `from`'s now.
  void MoveForeground(pid_t from, pid_t group) const;

  pid_t pid_ = -1;
  std::string name_;
  // The controlling terminal when velt4on-sim started in its foreground, else -1.
  int terminal_ = -1;
};
