#pragma once

#include <cstdint>
#include <functional>

// The host's event loop and clock as the link needs them. The window fills these with Qt, the command line
// with its own loop; tests fill them with fakes (a fake tick makes the reply time-out instant). Unset hooks
// fall back to harmless defaults: no events and the steady clock.
struct LinkHooks {
  // One pass over the pending events. With deferUserInput, clicks and keys stay queued for a later pass.
  std::function<void(bool deferUserInput)> processEvents;
  // Blocks until an event arrives or `maxMilliseconds` pass, then processes what arrived.
  std::function<void(std::uint32_t maxMilliseconds)> waitForEvents;
  // A 32-bit millisecond tick, compared by unsigned difference.
  std::function<std::uint32_t()> tickCount;
};

// The 32-bit millisecond tick of the steady clock: the real tick, and the default when no hook is set.
std::uint32_t SteadyTickCount();

// The host services over a set of hooks; each falls back to its default when the hook is unset.
class LinkHost {
 public:
  explicit LinkHost(LinkHooks hooks = {}) : hooks_(std::move(hooks)) {}

  void ProcessEvents(bool deferUserInput = false) const;
  std::uint32_t TickCount() const;
  // Waits `milliseconds` by the tick count, processing events all the while without spinning the CPU; right
  // across the tick's wrap-around. 0 returns at once. Returns the milliseconds that passed. With `until`, it
  // also returns as soon as that holds after a pass over the events.
  std::uint32_t PumpDelay(std::uint32_t milliseconds, const std::function<bool()>& until = {}) const;

 private:
  LinkHooks hooks_;
};
