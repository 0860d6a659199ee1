// Preloaded by velt4on-sim in front of umockdev's preload library, into the program it runs.
//
// umockdev's open() connects a socket to the testbed's ioctl handler after every open() of a /dev path and
// files it under the descriptor the open returned, also when the open failed: each failed open leaves a
// socket behind in the program (and its other end in velt4on-sim), and after 50 of them the preload aborts
// the program ("fd_map_add(): overflow"). A kernel's failed open leaves nothing. A program that polls a node
// it may not open (no access rule) fails that open every poll, so here an open of a /dev path that is bound
// to fail fails before umockdev sees it, as it fails on a kernel: with its errno and nothing left open.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using CheckedOpenFunction = int (*)(const char*, int);

// The system call itself, past every preloaded wrapper.
int RawOpen(const char* path, int flags) {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, 0));
}

bool RawExists(const char* path) {
  return syscall(SYS_faccessat, AT_FDCWD, path, F_OK) == 0;
}

bool Creates(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// True, with errno set, when opening `path` with `flags` fails: the node in the testbed (where umockdev
// redirects the open) is opened once here and closed again; a node outside it fails when it is missing.
bool OpenFails(const char* path, int flags) {
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  if (path == nullptr || testbed == nullptr || std::strncmp(path, "/dev/", 5) != 0 || Creates(flags)) {
    return false;
  }
  char emulated[PATH_MAX];
  const int length = std::snprintf(emulated, sizeof emulated, "%s%s", testbed, path);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof emulated) {
    return false;
  }
  if (RawExists(emulated)) {
    // The emulated nodes are links to /dev/null or to a sysfs attribute: a second open changes nothing.
    const int descriptor = RawOpen(emulated, flags | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
      return true;
    }
    syscall(SYS_close, descriptor);
    return false;
  }
  if (RawExists(path)) {
    return false;
  }
  errno = ENOENT;
  return true;
}

int ModeArgument(int flags, va_list arguments) {
  return Creates(flags) ? va_arg(arguments, int) : 0;
}

// The next definition of `name` in the lookup order: umockdev's.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int GuardedOpen(const char* name, const char* path, int flags, int mode) {
  if (OpenFails(path, flags)) {
    return -1;
  }
  const auto next = Next<OpenFunction>(name);
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return Creates(flags) ? next(path, flags, mode) : next(path, flags);
}

int GuardedCheckedOpen(const char* name, const char* path, int flags) {
  if (OpenFails(path, flags)) {
    return -1;
  }
  const auto next = Next<CheckedOpenFunction>(name);
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, flags);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return GuardedOpen("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return GuardedOpen("open64", path, flags, mode);
}

// What code built with _FORTIFY_SOURCE calls when the flags are not known at compile time.
int __open_2(const char* path, int flags) {
  return GuardedCheckedOpen("__open_2", path, flags);
}

int __open64_2(const char* path, int flags) {
  return GuardedCheckedOpen("__open64_2", path, flags);
}

}  // extern "C"
