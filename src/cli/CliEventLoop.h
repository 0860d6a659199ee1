#pragma once

#include <cstdint>
#include <functional>

#include "cli/CliConsole.h"
#include "cli/TerminalShell.h"
#include "link/LinkHooks.h"

// The command line's event loop: the device poll timer of the window (every 200 ms while the shell has it
// on), driven by the procedures' waits and the gauge's steps, so that the monitor sees the controller leave
// and return as it does there.
class CliEventLoop {
 public:
  CliEventLoop(const CliConsole& console, TerminalShell& shell);
  CliEventLoop(const CliEventLoop&) = delete;
  CliEventLoop& operator=(const CliEventLoop&) = delete;

  // The link's hooks over this loop and the console's clock.
  LinkHooks Hooks();

  // Runs before each poll: the command may point the link at its controller again.
  std::function<void()> beforePoll;

  void ProcessEvents();
  void WaitForEvents(std::uint32_t maxMilliseconds);

 private:
  void FireDuePoll();

  const CliConsole& console_;
  TerminalShell& shell_;
  std::uint32_t lastPoll_ = 0;
  bool firing_ = false;
};
