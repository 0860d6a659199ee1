#pragma once

#include <cstdint>

// However quiet the watch, a wait for the controller looks at the bus at least this often: events can be
// lost (a full socket buffer, another program taking the stream), and a lost one then costs no more.
inline constexpr std::uint32_t kBusLookIntervalMs = 500;

// Tells the link when the HID interfaces on the system may have come or gone, so that it looks at the bus
// only then instead of on every poll. The system's watch (udev's monitor, SystemHotplugWatch.h) offers a
// descriptor for the face's event loop; tests use one they signal themselves. Used on one thread.
class HotplugWatch {
 public:
  virtual ~HotplugWatch() = default;

  // Readable while events are pending, for the face's event loop to wait on; -1: none to wait on.
  virtual int Descriptor() const = 0;
  // Blocks until an event is pending or `maxMilliseconds` pass.
  virtual void Wait(std::uint32_t maxMilliseconds) = 0;

  // Takes in the events pending, which makes the descriptor quiet again, and returns how many changes have
  // arrived since the watch began: a count that differs from one taken earlier means the bus may have
  // changed in between.
  std::uint64_t Changes() {
    if (DrainEvents()) {
      ++changes_;
    }
    return changes_;
  }

 protected:
  // Reads every pending event without blocking; true when any arrived.
  virtual bool DrainEvents() = 0;

 private:
  std::uint64_t changes_ = 0;
};
