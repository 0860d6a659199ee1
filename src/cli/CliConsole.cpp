#include "cli/CliConsole.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/TerminalCheck.h"
#include "link/LinkHooks.h"

CliConsole SystemConsole() {
  CliConsole console;
  console.out = [](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  console.err = [](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  console.errorIsTerminal = StandardErrorIsTerminal();
  console.interactive = StandardInputIsTerminal() && console.errorIsTerminal;
  console.columns = &StandardErrorColumns;
  console.readLine = [] {
    std::string line;
    std::getline(std::cin, line);
    return line;
  };
  console.tickCount = &SteadyTickCount;
  console.sleep = [](std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  return console;
}
