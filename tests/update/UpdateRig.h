#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "lang/Language.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "update/UpdateProcedure.h"

// The update procedure against one emulated controller, at "sim-0" on the rig's bus unless `spec` says where.
// The poll timer runs, as the window's does, so the monitor keeps polling in the procedure's waits. Texts are
// English.
struct UpdateRig : ControllerRig {
  explicit UpdateRig(ControllerConfig config, SimDeviceSpec spec = {})
      : controller(Add(std::move(config), std::move(spec))) {
    SetLanguageIndex(1);
    monitor.SetPollTimerEnabled(true);
  }

  // The update as the window runs it: the file asked for once the controller's identity is read (the next
  // one chosen, or none: cancelled), the boxes and notice into the recording shell.
  UpdateOutcome RunUpdate() {
    last = ::RunUpdate(
        link, monitor,
        [this] {
          ++fileRequests;
          if (choices.empty()) {
            return std::string();
          }
          std::string path = choices.front();
          choices.pop_front();
          return path;
        },
        env.shell);
    return last.outcome;
  }
  UpdateResult last;
  int fileRequests = 0;

  // Lets the monitor find the controller, as it has before the user can click.
  void Connect() {
    env.RunFor(400);
    ASSERT_TRUE(monitor.DeviceConnected());
  }

  // The next update's file.
  void Choose(const std::string& path) { choices.push_back(path); }
  std::deque<std::string> choices;

  // The image writes that reached the controller, in order.
  std::vector<CommandPacket> ImageWrites() { return ::ImageWrites(controller); }

  EmulatedController& controller;
};

inline ControllerConfig Loader(std::uint16_t applicationVersion = 100) {
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  config.applicationVersion = applicationVersion;
  return config;
}

inline ControllerConfig Application(HandoverStyle handover, std::uint32_t restartAwayMs) {
  ControllerConfig config;
  config.mode = ControllerMode::Application;
  config.handover = handover;
  config.restartAwayMs = restartAwayMs;
  return config;
}
