#pragma once

#include <cstdint>
#include <string>

// One copy of the program per user at a time, whatever the environment it was started in. On Linux the lock
// is a listening socket in the abstract namespace named after the user's id: nothing in the filesystem takes
// part, so nothing planted there can hang or disable it, and the system releases it when the process ends,
// however it ends. A later copy of the same user connects to it, which asks the running copy to come to the
// front; that request is a courtesy, and its failing never makes a second copy. On Windows it is the named
// mutex of that name in the session's namespace: one copy per user's session, released by the system when the
// process ends; there a later copy cannot ask for the front.
inline constexpr const char* kSingleInstanceName = "QOR_VELT4ON_UPDATE";

class SingleInstanceLock {
 public:
  enum class Outcome {
    Acquired,       // this copy holds the lock
    HeldElsewhere,  // another copy runs: the name is taken and listened on. It has been asked to come to
                    // the front where it could be (not when its queue of requests is full)
    Unavailable,    // the lock cannot be had (another user holds its name, or the system refuses): see
                    // Problem()
  };

  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Outcome TryAcquire();
  void Release();

  // The lock's name for messages: "@QOR_VELT4ON_UPDATE.<uid>" (the abstract socket), or the mutex's name.
  static std::string Name();
  // After Unavailable: what stood in the way, as a clause for a message on stderr.
  const std::string& Problem() const { return problem_; }

  // While the lock is held: the descriptor on which later copies knock, for the event loop to watch; -1
  // where there is none.
  int RequestDescriptor() const;
  // Answers every knock that has arrived; true when one came from this user, asking the window to the front.
  bool TakeFrontRequests();

 private:
  static constexpr std::intptr_t kNotHeld = -1;
  // What holds the lock (SingleInstanceLinux.cpp, SingleInstanceWindows.cpp): the listening socket, or the
  // mutex's handle.
  std::intptr_t held_ = kNotHeld;
  std::string problem_;
};
