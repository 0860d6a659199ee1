/*
 * Answers every claim with Unavailable, so Unlock has nothing to release.
 */
#include "link/NodeLock.h"

NodeLock::~NodeLock() = default;

DeviceClaim NodeLock::TryLock() {
  return DeviceClaim::Unavailable;
}

void NodeLock::Unlock() {}
