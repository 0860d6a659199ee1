#pragma once

#include <string>

// One copy of the program per user at a time. The lock is an advisory lock on a file named after the lock in
// a directory that only the user can write (on Windows, a named mutex): taken in one atomic step, held while
// this object lives, and released by the system when the process ends, however it ends.
inline constexpr const char* kSingleInstanceName = "QOR_VELT4ON_UPDATE";

class SingleInstanceLock {
 public:
  enum class Outcome {
    Acquired,       // this copy holds the lock
    HeldElsewhere,  // another copy is running
    Unavailable,    // the lock file cannot be used; nothing tells whether another copy runs
  };

  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Outcome TryAcquire();
  void Release();
  const std::string& Path() const { return path_; }

 private:
#ifdef _WIN32
  void* mutex_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  std::string path_;
};

// In $XDG_RUNTIME_DIR when that is owned by the user and closed to everyone else, else in "velt4on-update"
// in the user's cache directory, created with mode 0700 and checked the same way; no symbolic link is
// followed to either directory or to the file.
std::string SingleInstanceLockPath();

// The box a second copy shows before it ends: English, since nothing of the program is loaded yet.
void ShowAlreadyRunningBox();
