#pragma once

#include <cstdint>

#include "link/HotplugWatch.h"

// A hotplug watch for the in-process bus, told by the test when the bus changed. It has no descriptor: the
// faces' loops never wait on it.
class FakeHotplugWatch final : public HotplugWatch {
 public:
  // An event arrives: the bus changed.
  void Announce() { ++pending_; }

  int Descriptor() const override { return -1; }
  void Wait(std::uint32_t /*maxMilliseconds*/) override {}

 protected:
  bool DrainEvents() override {
    const bool any = pending_ > 0;
    pending_ = 0;
    return any;
  }

 private:
  int pending_ = 0;
};
