#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/EmulatedController.h"

// A second HID interface with the controller's ids but other strings, enumerated before the controller.
struct DecoyDevice {
  bool present = false;
  std::string manufacturer;
  std::string product;
};

// Everything velt4on-sim is told on its command line.
struct HarnessOptions {
  ControllerConfig controller;
  bool devicePresent = true;  // false: an empty bus, nothing behind /dev/hidraw0
  bool nodeDenied = false;    // the controller's node refuses to be opened, as one without an access rule
  std::string manufacturer = "QOR";
  std::string product = "VELT4ON";
  bool stringsForWine = false;  // the strings also where Wine's HID bus reads them (HidrawDeviceTree)
  DecoyDevice decoy;
  std::string recordPath;     // empty: no record
  double timeoutSeconds = 0;  // 0: no limit
  std::vector<std::string> program;
};

inline constexpr int kOptionsRun = 0;
inline constexpr int kOptionsHelp = 1;
inline constexpr int kOptionsInvalid = 2;

// Reads the arguments after the program name. kOptionsRun with `options` filled, kOptionsHelp, or
// kOptionsInvalid with `message` saying what is wrong.
int ParseHarnessOptions(const std::vector<std::string>& arguments, HarnessOptions& options,
                        std::string& message);

std::string HarnessUsage();

// A harness's command line as its main reads it: `usage` on standard output for --help, what is wrong and a
// hint on standard error for a bad option, each with the exit code to end with (0, kExitUsage); nullopt when
// the harness is to run with `options` filled.
std::optional<int> ReadHarnessCommandLine(int argc, char** argv, const char* program,
                                          const std::string& usage, HarnessOptions& options);
