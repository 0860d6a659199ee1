#include "LinkTestEnvironment.h"

#include "lang/Language.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "link/LinkHooks.h"
#include "update/UpdateFile.h"

namespace {
constexpr std::uint32_t kPollInterval = 200;
}

LinkTestEnvironment::LinkTestEnvironment() {
  ResetLinkState();
  ResetMonitorState();
  ResetDeviceHandleState();
  ResetUpdateState();
  SetLanguageIndex(0);
  shell.deviceConnected = &DeviceConnected;
  SetLinkShell(&shell);
  SetUpdateShell(&shell);
  nextPollDue_ = clock.now + kPollInterval;

  LinkHooks hooks;
  hooks.processEvents = [this](bool deferUserInput) { ProcessEvents(deferUserInput); };
  hooks.waitForEvents = [this](std::uint32_t maxMilliseconds) { AdvanceToNextEvent(maxMilliseconds); };
  hooks.tickCount = [this] { return clock.Read(); };
  SetLinkHooks(std::move(hooks));
}

LinkTestEnvironment::~LinkTestEnvironment() {
  SetLinkHooks({});
  SetHidTransport(nullptr);
  SetUpdateShell(nullptr);
  SetLinkShell(nullptr);
  ResetDeviceHandleState();
  ResetLinkState();
  ResetMonitorState();
  ResetUpdateState();
  SetLanguageIndex(0);
}

void LinkTestEnvironment::FireDueTimers() {
  if (!runPollTimer || !shell.pollTimerEnabled) {
    return;
  }
  // Signed distance: due when the deadline is not in the future.
  if (static_cast<std::int32_t>(clock.now - nextPollDue_) >= 0) {
    nextPollDue_ = clock.now + kPollInterval;
    TimerQORNOVRATOUCHTestTimer();
  }
}

void LinkTestEnvironment::ProcessEvents(bool deferUserInput) {
  ++eventPasses;
  FireDueTimers();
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
  // Jump to the next timer due, or by `maxMilliseconds`; always at least 1 ms, so that a wait ends.
  std::uint32_t step = maxMilliseconds;
  if (runPollTimer && shell.pollTimerEnabled && nextPollDue_ - clock.now < step) {
    step = nextPollDue_ - clock.now;
  }
  clock.now += step == 0 ? 1 : step;
  ProcessEvents(false);
}
