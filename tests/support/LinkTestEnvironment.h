#pragma once

#include <cstdint>
#include <functional>

#include "RecordingShell.h"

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

// Installs a recording shell and fake host hooks for the link, and resets every piece of link, monitor,
// update and language state; the destructor undoes it all. The fake event loop runs the device poll timer by
// the fake clock (every 200 ms while the shell has it enabled) and calls `onEvents` on every pass.
class LinkTestEnvironment {
 public:
  LinkTestEnvironment();
  ~LinkTestEnvironment();
  LinkTestEnvironment(const LinkTestEnvironment&) = delete;
  LinkTestEnvironment& operator=(const LinkTestEnvironment&) = delete;

  FakeClock clock;
  RecordingShell shell;
  bool runPollTimer = true;
  std::function<void(bool deferUserInput)> onEvents;
  int eventPasses = 0;

  // One pass of the fake event loop, as a timer or a wait would give it.
  void ProcessEvents(bool deferUserInput = false);
  // Lets `milliseconds` of fake time pass in the event loop (the poll timer fires as it comes due).
  void RunFor(std::uint32_t milliseconds);

 private:
  std::uint32_t nextPollDue_ = 0;
  void FireDueTimers();
  // One blocking wait of the fake event loop: up to `maxMilliseconds` of fake time, then one pass.
  void AdvanceToNextEvent(std::uint32_t maxMilliseconds);
};
