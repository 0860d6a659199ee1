// Preloaded by velt4on-sim in front of umockdev's preload library, into the program it runs.
//
// umockdev's preload stands a socket of its own in for each udev monitor a program opens, and binds it to
// <testbed>/event<descriptor number>, removing whatever lay there first. Two programs under one testbed
// whose monitors got the same descriptor number therefore share one name, and the later takes the earlier
// one's events for good. Here the socket moves, once bound, to a name of its own,
// <testbed>/event<descriptor number>-<process id>, where velt4on-sim's events reach it as well. A lock over
// the binding and the move keeps another program from removing the name in between.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

using BindFunction = int (*)(int, const sockaddr*, socklen_t);

// The testbed's lock over the monitors' names; its name is no monitor's ("event" and a digit).
constexpr const char* kLockName = "monitor-names.lock";

// A udev monitor umockdev took over: asked for as netlink, made a local socket.
bool IsStandIn(int socket, const sockaddr* address) {
  int domain = 0;
  socklen_t size = sizeof domain;
  return address != nullptr && address->sa_family == AF_NETLINK &&
         getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
}

}  // namespace

extern "C" int bind(int socket, const sockaddr* address, socklen_t length) {
  static const auto next = reinterpret_cast<BindFunction>(dlsym(RTLD_NEXT, "bind"));
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  if (testbed == nullptr || !IsStandIn(socket, address)) {
    return next(socket, address, length);
  }
  char lockPath[PATH_MAX];
  char shared[PATH_MAX];
  char own[PATH_MAX];
  if (std::snprintf(lockPath, sizeof lockPath, "%s/%s", testbed, kLockName) >= PATH_MAX ||
      std::snprintf(shared, sizeof shared, "%s/event%d", testbed, socket) >= PATH_MAX ||
      std::snprintf(own, sizeof own, "%s/event%d-%d", testbed, socket, static_cast<int>(getpid())) >=
          PATH_MAX) {
    return next(socket, address, length);
  }
  // The system calls themselves: the testbed's own files are nothing for the preloads to redirect.
  const int lock =
      static_cast<int>(syscall(SYS_openat, AT_FDCWD, lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock >= 0) {
    flock(lock, LOCK_EX);
  }
  const int result = next(socket, address, length);
  const int bindError = errno;
  if (result == 0) {
    syscall(SYS_renameat, AT_FDCWD, shared, AT_FDCWD, own);
  }
  if (lock >= 0) {
    close(lock);
  }
  errno = bindError;
  return result;
}
