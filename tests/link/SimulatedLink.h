#pragma once

#include <ostream>

#include "LinkTestEnvironment.h"
#include "link/DeviceHandle.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

// The link wired to one emulated controller on the in-process bus, with the fake host of LinkTestEnvironment.
// The controller reads the fake clock without moving it; only the link's own tick reads move it.
struct SimulatedLink {
  explicit SimulatedLink(ControllerConfig config = {})
      : controller(std::move(config), [this] { return env.clock.now; }) {
    transport.AddDevice({.path = "sim-0"}, controller);
    SetHidTransport(&transport);
  }
  ~SimulatedLink() {
    // Drop the link's handle while the transport still exists.
    SetHidTransport(nullptr);
  }
  SimulatedLink(const SimulatedLink&) = delete;
  SimulatedLink& operator=(const SimulatedLink&) = delete;

  LinkTestEnvironment env;
  SimTransport transport;
  EmulatedController controller;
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
