#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "instance/SingleInstance.h"

// Another process holding the single-instance lock's name in this network namespace for as long as this
// object lives: one of another account (only root can start one), or one that bound the name and never
// listens on it.
class LockSquatter {
 public:
  LockSquatter(uid_t user, bool listening) {
    // Everything the child needs is made here: after fork it may only make system calls.
    const std::string name = SingleInstanceLock::Name().substr(1);  // without the "@"
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    int ready[2];
    if (::pipe(ready) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (user != ::geteuid() && (::syscall(SYS_setresgid, user, user, user) != 0 ||
                                  ::syscall(SYS_setresuid, user, user, user) != 0)) {
        ::_exit(1);
      }
      const int held = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (held < 0 || ::bind(held, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
          (listening && ::listen(held, 4) != 0)) {
        ::_exit(1);
      }
      [[maybe_unused]] const ssize_t written = ::write(ready[1], "1", 1);
      for (;;) {
        ::pause();
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ready_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockSquatter() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  LockSquatter(const LockSquatter&) = delete;
  LockSquatter& operator=(const LockSquatter&) = delete;

  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The account that squats as "another user": nobody.
inline constexpr uid_t kOtherUser = 65534;
