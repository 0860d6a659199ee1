/*
 * Moves the process into a new network namespace, directly if permitted, otherwise through a new
 * user namespace. An environment variable marks success, so child processes that inherit it skip
 * the work.
 */
#include "OwnNetwork.h"

#ifdef __linux__

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Set in the environment once a process has its namespace: what it starts stays in it.
constexpr const char* kMarkerVariable = "VELT4ON_TEST_OWN_NETWORK";

bool WriteProcFile(const char* path, const std::string& text) {
  const int file = ::open(path, O_WRONLY | O_CLOEXEC);
  if (file < 0) {
    return false;
  }
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(file);
  return written;
}

// The ids are read before unshare, since afterwards they show as unmapped. User 1000 gives the
// line "1000 1000 1". An unprivileged process must deny setgroups before the kernel accepts its
// gid_map, so the order of the writes matters.
bool EnterAsUser() {
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    return false;
  }
  return WriteProcFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1\n") &&
         WriteProcFile("/proc/self/setgroups", "deny\n") &&
         WriteProcFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1\n");
}

}  // namespace

bool EnterOwnNetworkNamespace() {
  // The static runs the attempt once per process; later calls return the same result, failure
  // included.
  static const bool entered = [] {
    if (std::getenv(kMarkerVariable) != nullptr) {
      return true;
    }
    if (::unshare(CLONE_NEWNET) != 0 && !EnterAsUser()) {
      std::fprintf(stderr,
                   "tests: no network namespace of their own (needs root, or user namespaces): the programs "
                   "they start share the single-instance lock with every copy of this user\n");
      return false;
    }
    ::setenv(kMarkerVariable, "1", 1);
    return true;
  }();
  return entered;
}

#else

// Elsewhere the lock is not a socket; nothing to enter.
bool EnterOwnNetworkNamespace() {
  return true;
}

#endif
