#include "LinkTestEnvironment.h"

#include <algorithm>

#include "lang/Language.h"

LinkTestEnvironment::LinkTestEnvironment() {
  SetLanguageIndex(0);
}

LinkTestEnvironment::~LinkTestEnvironment() {
  SetLanguageIndex(0);
}

LinkHooks LinkTestEnvironment::Hooks() {
  LinkHooks hooks;
  hooks.processEvents = [this](bool deferUserInput) { ProcessEvents(deferUserInput); };
  hooks.waitForEvents = [this](std::uint32_t maxMilliseconds) { AdvanceToNextEvent(maxMilliseconds); };
  hooks.tickCount = [this] { return clock.Read(); };
  return hooks;
}

void LinkTestEnvironment::ProcessEvents(bool deferUserInput) {
  ++eventPasses;
  if (TimerRuns()) {
    monitor->RunDueTick();
  }
  if (onEvents) {
    onEvents(deferUserInput);
  }
}

void LinkTestEnvironment::RunFor(std::uint32_t milliseconds) {
  const std::uint32_t end = clock.now + milliseconds;
  while (static_cast<std::int32_t>(clock.now - end) < 0) {
    AdvanceToNextEvent(end - clock.now);
  }
}

void LinkTestEnvironment::AdvanceToNextEvent(std::uint32_t maxMilliseconds) {
  // Jump to the next timer due, or by `maxMilliseconds`; always at least 1 ms, so that a wait ends. The
  // monitor's look at the clock moves it by a read: the jump is measured without it.
  std::uint32_t step = maxMilliseconds;
  if (TimerRuns()) {
    const std::uint32_t before = clock.now;
    const std::uint32_t due = monitor->NextTickIn();
    clock.now = before;
    step = std::min(step, due);
  }
  clock.now += step == 0 ? 1 : step;
  ProcessEvents(false);
}
