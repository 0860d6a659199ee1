#pragma once

#include <cstdint>
#include <functional>

#include "RecordingShell.h"
#include "link/DeviceMonitor.h"
#include "link/LinkHooks.h"

// A millisecond tick under the test's control. Each read moves it on by `advancePerRead`, so that loops
// bounded by the tick (the reply time-out) end after a bounded number of reads without real waiting.
struct FakeClock {
  std::uint32_t now = 5000;
  std::uint32_t advancePerRead = 1;

  std::uint32_t Read() {
    const std::uint32_t value = now;
    now += advancePerRead;
    return value;
  }
};

// A recording shell and a fake host for a link: a fake clock and an event loop that runs the poll timer of
// `monitor` (when one is set) as it comes due and calls `onEvents` on every pass. The language is Russian
// while it lives.
class LinkTestEnvironment {
 public:
  LinkTestEnvironment();
  ~LinkTestEnvironment();
  LinkTestEnvironment(const LinkTestEnvironment&) = delete;
  LinkTestEnvironment& operator=(const LinkTestEnvironment&) = delete;

  FakeClock clock;
  RecordingShell shell;
  DeviceMonitor* monitor = nullptr;
  bool runPollTimer = true;
  std::function<void(bool deferUserInput)> onEvents;
  int eventPasses = 0;

  // The link's hooks over this fake host.
  LinkHooks Hooks();

  // One pass of the fake event loop, as a timer or a wait would give it.
  void ProcessEvents(bool deferUserInput = false);
  // Lets `milliseconds` of fake time pass in the event loop (the poll timer fires as it comes due).
  void RunFor(std::uint32_t milliseconds);

 private:
  bool TimerRuns() const { return runPollTimer && monitor != nullptr && monitor->PollTimerEnabled(); }
  // One blocking wait of the fake event loop: up to `maxMilliseconds` of fake time, then one pass.
  void AdvanceToNextEvent(std::uint32_t maxMilliseconds);
};
