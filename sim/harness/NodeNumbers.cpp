// Preloaded by velt4on-sim with FailedOpenGuard.cpp, into the program it runs.
//
// Every emulated controller's node opens as /dev/null does (a node made with /dev/null's numbers), because
// only a device with a driver can be opened. But a program learns which device an open handle belongs to by
// fstat() on it and the numbers it finds there, which lead it through /sys/dev/char to the device's tree,
// and umockdev does not wrap fstat(). So here fstat() on a character device that is one of the testbed's
// nodes reports the numbers the testbed's sysfs gives that node, as the kernel reports its hidraw numbers;
// a node whose device has left (a descriptor kept across an unplug) gets numbers that lead nowhere.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "MAJOR:MINOR" from the start of `text`.
bool ParseNumbers(const char* text, unsigned& major, unsigned& minor) {
  char* end = nullptr;
  const unsigned long first = std::strtoul(text, &end, 10);
  if (end == text || *end != ':') {
    return false;
  }
  const char* second = end + 1;
  const unsigned long last = std::strtoul(second, &end, 10);
  if (end == second || first > 0xFFFu || last > 0xFFFFFu) {
    return false;
  }
  major = static_cast<unsigned>(first);
  minor = static_cast<unsigned>(last);
  return true;
}

// The numbers the testbed's sysfs gives the node `name` (e.g. "hidraw1"), read past umockdev's wrappers.
bool TestbedNumbers(const char* testbed, const char* name, unsigned& major, unsigned& minor) {
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/sys/class/hidraw/%s/dev", testbed, name);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
    return false;
  }
  const int descriptor = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0));
  if (descriptor < 0) {
    return false;
  }
  char text[32] = {};
  const long count = syscall(SYS_read, descriptor, text, sizeof text - 1);
  syscall(SYS_close, descriptor);
  return count > 0 && ParseNumbers(text, major, minor);
}

template <typename Status>
void ShowTestbedNumbers(int descriptor, Status& status) {
  const char* testbed = std::getenv("UMOCKDEV_DIR");
  if (testbed == nullptr || !S_ISCHR(status.st_mode)) {
    return;
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[PATH_MAX];
  const long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
  if (length <= 0) {
    return;
  }
  target[length] = '\0';
  const std::size_t testbedLength = std::strlen(testbed);
  if (std::strncmp(target, testbed, testbedLength) != 0 ||
      std::strncmp(target + testbedLength, "/dev/", 5) != 0) {
    return;
  }
  const char* name = target + testbedLength + 5;
  unsigned major = 0;
  unsigned minor = 0;
  if (std::strchr(name, '/') == nullptr && TestbedNumbers(testbed, name, major, minor)) {
    status.st_rdev = makedev(major, minor);
  } else {
    // Gone from the bus (or never on it): numbers no device has.
    status.st_rdev = makedev(0, 0);
  }
}

// The system's `name` (fstat or fstat64), then the testbed's numbers.
template <typename Status>
int NumberedFstat(const char* name, int descriptor, Status* status) {
  using Function = int (*)(int, Status*);
  const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int result = next(descriptor, status);
  if (result == 0) {
    const int saved = errno;
    ShowTestbedNumbers(descriptor, *status);
    errno = saved;
  }
  return result;
}

}  // namespace

extern "C" {

int fstat(int descriptor, struct stat* status) noexcept {
  return NumberedFstat("fstat", descriptor, status);
}

// The same structure on 64-bit systems, where programs built for large files call it by this name.
int fstat64(int descriptor, struct stat64* status) noexcept {
  return NumberedFstat("fstat64", descriptor, status);
}

}  // extern "C"
