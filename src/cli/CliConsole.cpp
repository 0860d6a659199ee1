/*
 * Wires a CliConsole to the process's own streams, terminal checks, steady tick and thread sleep,
 * leaving hotplug null.
 */
#include "cli/CliConsole.h"

#include <chrono>
#include <thread>

#include "cli/SystemStreams.h"
#include "cli/TerminalCheck.h"
#include "link/LinkHooks.h"

CliConsole SystemConsole() {
  CliConsole console;
  console.out = [](const std::string& text) { WriteStandardOutput(text); };
  console.err = [](const std::string& text) { WriteStandardError(text); };
  console.errorIsTerminal = StandardErrorIsTerminal();
  // Reads errorIsTerminal, so that has to be set first; redirecting either stream makes this
  // false.
  console.interactive = StandardInputIsTerminal() && console.errorIsTerminal;
  console.columns = &StandardErrorColumns;
  console.readLine = &ReadStandardInputLine;
  console.tickCount = &SteadyTickCount;
  console.sleep = [](std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  return console;
}
