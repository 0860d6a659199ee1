#pragma once

#include <string>
#include <utility>

#include "link/HidTransport.h"

// The lock on one controller's device node that every program of ours takes before it exchanges reports
// with it. On Linux it is an advisory lock on the hidraw node itself: only those who may open the node (the
// user at the seat, root) can take it, so no one else can keep it from them, and the system drops it when
// the holder ends however it ends. A node that is unplugged and comes back is a new node with a lock of its
// own. Windows has no such lock here: a claim there is Unavailable.
class NodeLock {
 public:
  explicit NodeLock(std::string path) : path_(std::move(path)) {}
  ~NodeLock();
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // Takes the lock without waiting; Taken at once when this object holds it already.
  DeviceClaim TryLock();
  void Unlock();

 private:
  std::string path_;
  int descriptor_ = -1;
  // The node could not be opened for the lock once: not tried again, since every failed open of a device
  // node costs something somewhere (and under emulation, a slot that never comes back).
  bool openFailed_ = false;
  bool locked_ = false;
};
