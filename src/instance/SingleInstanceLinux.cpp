#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "instance/SingleInstance.h"

namespace {

// A name bound but not yet listening is a copy in the middle of taking the lock: asked again a moment later,
// for long enough that a copy descheduled between the two steps in a burst of starts is seen listening.
constexpr int kKnockAttempts = 100;
constexpr auto kKnockInterval = std::chrono::milliseconds(20);
// Later copies waiting to be answered (the system caps it at its own limit). A full queue still means a
// copy runs: only its coming to the front is missed.
constexpr int kKnockQueue = SOMAXCONN;

// The abstract name (no leading zero byte, no terminator) after the user's id alone.
std::string AbstractName() {
  return std::string(kSingleInstanceName) + "." + std::to_string(::geteuid());
}

socklen_t AbstractAddress(sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const std::string name = AbstractName();
  // sun_path[0] stays 0: the abstract namespace. The name is far shorter than sun_path.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int NewSocket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// The effective user id of the process at the other end, or false when the system does not say.
bool PeerUser(int connected, uid_t& user) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials) {
    return false;
  }
  user = credentials.uid;
  return true;
}

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

std::string SingleInstanceLock::Name() {
  return "@" + AbstractName();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  Release();
  problem_.clear();
  sockaddr_un address{};
  const socklen_t length = AbstractAddress(address);

  for (int attempt = 0; attempt < kKnockAttempts; ++attempt) {
    const int own = NewSocket();
    if (own < 0) {
      problem_ = SystemError("cannot create the single-instance lock's socket");
      return Outcome::Unavailable;
    }
    // Binding the name is the test and the taking in one step.
    if (::bind(own, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      if (::listen(own, kKnockQueue) != 0) {
        problem_ = SystemError(("cannot listen on the single-instance lock " + Name()).c_str());
        ::close(own);
        return Outcome::Unavailable;
      }
      held_ = own;
      return Outcome::Acquired;
    }
    const int bindError = errno;
    ::close(own);
    if (bindError != EADDRINUSE) {
      errno = bindError;
      problem_ = SystemError(("cannot take the single-instance lock " + Name()).c_str());
      return Outcome::Unavailable;
    }

    // Someone holds the name: knock. Never blocks, whatever the holder does or fails to do.
    const int knock = NewSocket();
    if (knock < 0) {
      return Outcome::HeldElsewhere;
    }
    const int connected = ::connect(knock, reinterpret_cast<const sockaddr*>(&address), length);
    const int connectError = errno;
    uid_t holder = 0;
    const bool known = connected == 0 && PeerUser(knock, holder);
    // The connection itself is the request to come to the front; closing it leaves nothing behind.
    ::close(knock);
    if (known && holder != ::geteuid()) {
      problem_ = "the single-instance lock " + Name() + " is held by another user (uid " +
                 std::to_string(holder) + ")";
      return Outcome::Unavailable;
    }
    // The name is taken and listened on: a copy runs. Asking it to the front is a courtesy that may fail
    // (its queue is full while it is busy or stopped) without this copy taking its place.
    if (connected == 0 || connectError != ECONNREFUSED) {
      return Outcome::HeldElsewhere;
    }
    // Gone in the meantime, or not listening yet: try both steps again.
    std::this_thread::sleep_for(kKnockInterval);
  }
  problem_ = "the holder of the single-instance lock " + Name() + " does not answer";
  return Outcome::Unavailable;
}

void SingleInstanceLock::Release() {
  if (held_ != kNotHeld) {
    ::close(static_cast<int>(held_));
    held_ = kNotHeld;
  }
}

int SingleInstanceLock::RequestDescriptor() const {
  return static_cast<int>(held_);
}

bool SingleInstanceLock::TakeFrontRequests() {
  bool front = false;
  if (held_ == kNotHeld) {
    return front;
  }
  for (;;) {
    const int knock = ::accept4(static_cast<int>(held_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (knock < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      break;
    }
    // Anyone may knock; only this user's own later copies bring the window forward.
    uid_t user = 0;
    front = (PeerUser(knock, user) && user == ::geteuid()) || front;
    ::close(knock);
  }
  return front;
}
