#pragma once

#include <cstdint>

#include "cli/CliConsole.h"
#include "cli/TerminalShell.h"
#include "link/DeviceMonitor.h"
#include "link/LinkHooks.h"

// The command line's event loop: it sleeps by the console's clock (or until the console's hotplug watch has
// an event) and runs the monitor's poll timer as it comes due, driven by the procedures' waits and the
// gauge's steps, so that the monitor sees the controller leave and return as it does in the window.
class CliEventLoop {
 public:
  CliEventLoop(const CliConsole& console, TerminalShell& shell);
  CliEventLoop(const CliEventLoop&) = delete;
  CliEventLoop& operator=(const CliEventLoop&) = delete;

  // The link's hooks over this loop and the console's clock.
  LinkHooks Hooks();

  // The monitor whose timer the loop runs; none: no timer.
  DeviceMonitor* monitor = nullptr;

  void ProcessEvents();
  void WaitForEvents(std::uint32_t maxMilliseconds);

 private:
  void FireDuePoll();

  const CliConsole& console_;
};
