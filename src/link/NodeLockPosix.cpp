#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "link/NodeLock.h"

NodeLock::~NodeLock() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

DeviceClaim NodeLock::TryLock() {
  if (locked_) {
    return DeviceClaim::Taken;
  }
  if (descriptor_ < 0) {
    if (openFailed_) {
      return DeviceClaim::Unavailable;
    }
    // A descriptor of its own: the lock belongs to this open file, which hidapi's does not share. Reading is
    // enough for flock; the node is neither read nor written through it.
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor_ < 0) {
      openFailed_ = true;
      return DeviceClaim::Unavailable;
    }
  }
  int result = 0;
  do {
    result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    locked_ = true;
    return DeviceClaim::Taken;
  }
  return errno == EWOULDBLOCK ? DeviceClaim::HeldElsewhere : DeviceClaim::Unavailable;
}

void NodeLock::Unlock() {
  if (locked_) {
    ::flock(descriptor_, LOCK_UN);
    locked_ = false;
  }
}
