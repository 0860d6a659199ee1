#pragma once

#include <cstddef>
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

// One emulated controller: the model's settings and what the bus and the record show of it.
struct DeviceOptions {
  ControllerConfig controller;
  bool nodeDenied = false;  // the controller's node refuses to be opened, as one without an access rule
  std::string manufacturer = "QOR";
  std::string product = "VELT4ON";
  std::string recordPath;  // empty: no record
};

// The most controllers one run serves with --device.
inline constexpr std::size_t kMaxDevices = 32;

// Everything velt4on-sim is told on its command line. Its own DeviceOptions are the controller's when no
// --device is given, and every --device's starting point otherwise.
struct HarnessOptions : DeviceOptions {
  bool devicePresent = true;    // false: an empty bus, nothing behind /dev/hidraw0
  bool stringsForWine = false;  // the strings also where Wine's HID bus reads them (HidrawDeviceTree)
  DecoyDevice decoy;
  // One entry per --device, in the order given, record paths resolved; empty: one controller as above.
  std::vector<DeviceOptions> devices;
  double timeoutSeconds = 0;  // 0: no limit
  std::vector<std::string> program;
};

// The controllers a run serves, in node order (/dev/hidraw0, 1, ...): none with --no-device, the --device
// entries when there are any, else the one the plain options describe.
std::vector<DeviceOptions> ServedDevices(const HarnessOptions& options);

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
