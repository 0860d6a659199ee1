/*
 * Runs the monitor's poll timer from inside the waits and progress steps of other code, without a
 * thread of its own. The hooks and the shell's callback capture this object, so it must outlive
 * their use.
 */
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
    // Cuts the wait at the next tick: asked for 500 ms with a tick due in 120, it waits 120 at
    // most and then polls.
    wait = std::min(wait, monitor->NextTickIn());
  }
  if (wait > 0) {
    HotplugWatch* hotplug = console_.hotplug;
    if (hotplug != nullptr && hotplug->Descriptor() >= 0) {
      hotplug->Wait(wait);
      // Taken in, so that the next wait blocks again; the count keeps what arrived for the link.
      hotplug->Changes();
    } else {
      console_.sleep(wait);
    }
  }
  FireDuePoll();
}

void CliEventLoop::FireDuePoll() {
  if (monitor != nullptr && monitor->TickDue()) {
    monitor->RunDueTick();
  }
}
