#pragma once

#include <ostream>

#include "ControllerRig.h"
#include "sim/EmulatedController.h"

// The link wired to one emulated controller, at "sim-0" on the rig's bus.
struct SimulatedLink : ControllerRig {
  explicit SimulatedLink(ControllerConfig config = {}) : controller(Add(std::move(config))) {}

  // A progress sink that steps the recording shell's gauge, as the update's does.
  ProgressSink Progress() {
    return [this](int bytes) { env.shell.BytesWritten(bytes); };
  }

  EmulatedController& controller;
};

inline ControllerConfig LoaderConfig() {
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  return config;
}

// Readable fault names in test names and failure messages.
inline void PrintTo(ReportFault fault, std::ostream* out) {
  *out << ReportFaultName(fault);
}
