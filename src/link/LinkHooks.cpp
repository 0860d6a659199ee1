/*
 * Gives the link its clock and its waits, through the host's hooks where they are set.
 */
#include "link/LinkHooks.h"

#include <chrono>
#include <thread>

std::uint32_t SteadyTickCount() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the tick wraps about every 49.7 days.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void LinkHost::ProcessEvents(bool deferUserInput) const {
  if (hooks_.processEvents) {
    hooks_.processEvents(deferUserInput);
  }
}

std::uint32_t LinkHost::TickCount() const {
  return hooks_.tickCount ? hooks_.tickCount() : SteadyTickCount();
}

std::uint32_t LinkHost::PumpDelay(std::uint32_t milliseconds, const std::function<bool()>& until) const {
  const std::uint32_t start = TickCount();
  std::uint32_t elapsed = 0;
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while ((elapsed = TickCount() - start) < milliseconds) {
    if (hooks_.waitForEvents) {
      hooks_.waitForEvents(milliseconds - elapsed);
    } else {
      ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked only after a pass, so a wait of 0 never calls it.
    if (until && until()) {
      return TickCount() - start;
    }
  }
  return elapsed;
}
