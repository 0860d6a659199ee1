#include "cli/CliEventLoop.h"

#include <algorithm>

#include "link/CommandExchange.h"
#include "link/DeviceMonitor.h"

namespace {
constexpr std::uint32_t kPollIntervalMs = 200;
}

CliEventLoop::CliEventLoop(const CliConsole& console, TerminalShell& shell)
    : console_(console), shell_(shell), lastPoll_(console.tickCount()) {
  shell_.afterProgressStep = [this] { ProcessEvents(); };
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
  if (shell_.PollTimerEnabled()) {
    const std::uint32_t sinceLast = console_.tickCount() - lastPoll_;
    wait = std::min(wait, sinceLast >= kPollIntervalMs ? 0 : kPollIntervalMs - sinceLast);
  }
  if (wait > 0) {
    console_.sleep(wait);
  }
  FireDuePoll();
}

void CliEventLoop::FireDuePoll() {
  // Like a window timer, the poll does not run again inside itself, nor while a transaction is on the wire
  // (the link processes events once after a failed receive).
  if (!shell_.PollTimerEnabled() || firing_ || Link().LinkBusy) {
    return;
  }
  const std::uint32_t now = console_.tickCount();
  if (now - lastPoll_ < kPollIntervalMs) {
    return;
  }
  lastPoll_ = now;
  firing_ = true;
  if (beforePoll) {
    beforePoll();
  }
  TimerQORNOVRATOUCHTestTimer();
  firing_ = false;
}
