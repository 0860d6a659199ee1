#pragma once

#include <cstdint>
#include <functional>

#include "cli/CliConsole.h"
#include "cli/TerminalShell.h"
#include "link/LinkHooks.h"

// The command line's event loop: the device poll timer of the window (every 200 ms while the shell has it
// on), driven by the procedures' waits, so that the monitor sees the controller leave and return as it does
// there.
class CliEventLoop {
 public:
  CliEventLoop(const CliConsole& console, TerminalShell& shell);

  // The link's hooks over this loop, the console's clock and the shell's log.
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
