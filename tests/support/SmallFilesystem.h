#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "ScratchDirectory.h"

// A small file system of a test's own: a tmpfs mounted in the private mount namespace of a child process and
// reached from the test through /proc/<child>/root. Nothing is mounted where the rest of the machine looks,
// and the mount goes with the child, however the test ends. Mounting takes the right to (root, as in CI);
// where it is missing, Error() says why.
class SmallFilesystem {
 public:
  // `options` as for mount -o, e.g. "size=64k"; `flags` as for mount(2), e.g. MS_RDONLY.
  explicit SmallFilesystem(const std::string& options, unsigned long flags = 0) {
    if (!mountPoint_.IsValid()) {
      error_ = "no temporary directory";
      return;
    }
    const std::string point = mountPoint_.Path();
    const std::string data = options + ",mode=0700";
    std::array<int, 2> report{};
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
      error_ = std::strerror(errno);
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      // Only system calls from here on: this is the fork of a process that may run threads.
      ::close(report[0]);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      int failure[2] = {0, 0};
      if (::unshare(CLONE_NEWNS) != 0) {
        failure[0] = 1;
      } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        failure[0] = 2;
      } else if (::mount("tmpfs", point.c_str(), "tmpfs", flags, data.c_str()) != 0) {
        failure[0] = 3;
      }
      failure[1] = failure[0] != 0 ? errno : 0;
      [[maybe_unused]] const ssize_t sent = ::write(report[1], failure, sizeof failure);
      while (failure[0] == 0) {
        ::pause();
      }
      ::_exit(1);
    }
    ::close(report[1]);
    int failure[2] = {0, 0};
    const ssize_t got = child_ > 0 ? ::read(report[0], failure, sizeof failure) : -1;
    ::close(report[0]);
    if (got != static_cast<ssize_t>(sizeof failure) || failure[0] != 0) {
      static constexpr const char* kSteps[] = {"fork", "unshare(CLONE_NEWNS)", "mount --make-rprivate /",
                                               "mount -t tmpfs"};
      error_ = std::string(kSteps[got == static_cast<ssize_t>(sizeof failure) ? failure[0] : 0]) + ": " +
               std::strerror(failure[1]);
      Stop();
      return;
    }
    root_ = "/proc/" + std::to_string(child_) + "/root" + point;
  }

  ~SmallFilesystem() { Stop(); }

  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool Mounted() const { return !root_.empty(); }
  const std::string& Error() const { return error_; }

  // A path inside the file system.
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // Takes every free byte with one file; false when nothing could be written into it.
  bool Fill() const {
    const int fd = ::open(Path("filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      return false;
    }
    const std::string block(4096, 'x');
    std::size_t total = 0;
    ssize_t written = 0;
    while ((written = ::write(fd, block.data(), block.size())) > 0) {
      total += static_cast<std::size_t>(written);
    }
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full && total > 0;
  }

 private:
  void Stop() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    root_.clear();
  }

  ScratchDirectory mountPoint_;
  pid_t child_ = -1;
  std::string root_;
  std::string error_;
};
