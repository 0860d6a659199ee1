#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Running programs from the end-to-end tests, every wait bounded.

// Starts `arguments` with this process's environment plus `extraEnvironment` ("NAME=value", replacing).
pid_t StartProcess(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment = {});
// Waits for it up to `limitSeconds`; its exit code, 128 + the signal that ended it, or -1 when it still ran
// (it is killed then).
int WaitProcess(pid_t pid, double limitSeconds);
int RunProcess(const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment = {}, double limitSeconds = 120);

// Polls `condition` every 20 ms for up to `limitSeconds`.
bool WaitUntil(const std::function<bool()>& condition, double limitSeconds);

bool ProcessExists(pid_t pid);

// The built velt4on-sim.
std::string SimPath();

// True in the copy of a test binary that velt4on-sim runs.
bool UnderSim();
// Runs the current test again, in a copy of this binary under velt4on-sim with `harnessOptions`; returns the
// harness' exit code (0 when that copy's test passed), or -2 when that copy ran no test at all.
int RunCurrentTestUnderSim(const std::vector<std::string>& harnessOptions);
// Called by a test in the copy under velt4on-sim, so that a filter that selects nothing cannot pass.
void NoteTestRanUnderSim();

std::string ReadTextFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);

// A fresh directory below the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
