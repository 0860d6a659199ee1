#include "cli/CliEventLoop.h"

#include <algorithm>

CliEventLoop::CliEventLoop(const CliConsole& console, TerminalShell& shell) : console_(console) {
  shell.afterProgressStep = [this] { ProcessEvents(); };
}

LinkHooks CliEventLoop::Hooks() {
  LinkHooks hooks;
  hooks.processEvents = [this](bool) { ProcessEvents(); };
  hooks.waitForEvents = [this](std::uint32_t maxMilliseconds) { WaitForEvents(maxMilliseconds); };
  hooks.tickCount = console_.tickCount;
  return hooks;
}

void CliEventLoop::ProcessEvents() {
  FireDuePoll();
}

void CliEventLoop::WaitForEvents(std::uint32_t maxMilliseconds) {
  std::uint32_t wait = maxMilliseconds;
  if (monitor != nullptr && monitor->PollTimerEnabled()) {
    wait = std::min(wait, monitor->NextTickIn());
  }
  if (wait > 0) {
    console_.sleep(wait);
  }
  FireDuePoll();
}

void CliEventLoop::FireDuePoll() {
  if (monitor == nullptr || !monitor->TickDue()) {
    return;
  }
  if (beforePoll) {
    beforePoll();
  }
  monitor->RunDueTick();
}
