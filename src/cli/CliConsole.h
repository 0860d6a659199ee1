#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "link/HotplugWatch.h"

// Where velt4on-cli meets its user and its time: the real terminal and clock in the program, fakes in tests.
struct CliConsole {
  std::function<void(const std::string& text)> out;  // standard output
  std::function<void(const std::string& text)> err;  // standard error
  // Standard input and error are a terminal: questions can be asked.
  bool interactive = false;
  // Standard error is a terminal: the progress bar is redrawn in place.
  bool errorIsTerminal = false;
  // The terminal's width in columns; 0 or unset: unknown.
  std::function<std::size_t()> columns;
  // One line typed in answer to a question; nullopt-like empty at the end of input.
  std::function<std::string()> readLine;
  // A 32-bit millisecond tick, and a sleep of up to that many milliseconds.
  std::function<std::uint32_t()> tickCount;
  std::function<void(std::uint32_t milliseconds)> sleep;
  // The system's word on controllers coming and going, on this thread; none: the bus is looked at on every
  // poll, and waits sleep. With a descriptor to wait on, waits end early when an event arrives.
  HotplugWatch* hotplug = nullptr;
};

// The process's own standard streams and the steady clock.
CliConsole SystemConsole();
