#include "link/LinkHooks.h"

#include <chrono>
#include <thread>

namespace {
LinkHooks hooks;
}

void SetLinkHooks(LinkHooks newHooks) {
  hooks = std::move(newHooks);
}

const LinkHooks& CurrentLinkHooks() {
  return hooks;
}

void HostProcessEvents(bool deferUserInput) {
  if (hooks.processEvents) {
    hooks.processEvents(deferUserInput);
  }
}

std::uint32_t SteadyTickCount() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

std::uint32_t HostTickCount() {
  return hooks.tickCount ? hooks.tickCount() : SteadyTickCount();
}

std::uint32_t PumpDelay(std::uint32_t milliseconds) {
  const std::uint32_t start = HostTickCount();
  std::uint32_t elapsed = 0;
  while ((elapsed = HostTickCount() - start) < milliseconds) {
    if (hooks.waitForEvents) {
      hooks.waitForEvents(milliseconds - elapsed);
    } else {
      HostProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return elapsed;
}
