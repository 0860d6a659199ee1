#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "LinkTestEnvironment.h"
#include "lang/Language.h"
#include "link/CommandPacket.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"
#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

// The update procedure against one emulated controller on the in-process bus, with the recording shell and
// the fake clock and event loop. The poll timer runs, as the window's does, so the monitor keeps polling in
// the procedure's waits. Files go to a directory of the test's own; texts are English.
struct UpdateRig {
  explicit UpdateRig(ControllerConfig config)
      : controller(std::move(config), [this] { return env.clock.now; }) {
    transport.AddDevice({.path = "sim-0"}, controller);
    SetHidTransport(&transport);
    ResetUpdateState();
    SetLanguageIndex(1);
    env.shell.pollTimerEnabled = true;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory = std::filesystem::path(::testing::TempDir()) / "velt4on-update" /
                (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
  }
  ~UpdateRig() {
    SetHidTransport(nullptr);
    ResetUpdateState();
    std::filesystem::remove_all(directory);
  }
  UpdateRig(const UpdateRig&) = delete;
  UpdateRig& operator=(const UpdateRig&) = delete;

  // Lets the monitor find the controller, as it has before the user can click.
  void Connect() {
    env.RunFor(400);
    ASSERT_TRUE(DeviceConnected());
  }

  std::string Write(const std::string& name, const UpdateFileBuilder& file) {
    const std::string path = (directory / name).string();
    EXPECT_TRUE(file.WriteTo(path));
    return path;
  }

  // The next file dialog picks this path.
  void Choose(const std::string& path) { env.shell.dialogAnswers.push_back({DialogOutcome::Chosen, path}); }

  // The image writes that reached the controller, in order.
  std::vector<CommandPacket> ImageWrites() {
    std::vector<CommandPacket> writes;
    for (const CommandPacket& report : controller.ReceivedReports()) {
      if (report[kPacketCommand] == (CommandWriteImage | kWriteFlag)) {
        writes.push_back(report);
      }
    }
    return writes;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : env.shell.boxes) {
      texts.push_back(box.text);
    }
    return texts;
  }

  LinkTestEnvironment env;
  SimTransport transport;
  EmulatedController controller;
  std::filesystem::path directory;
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

// What the controller's flash must hold after an update from `file`: the image, the file's checksum, and the
// 30 zero bytes that follow the file.
inline std::vector<std::uint8_t> ExpectedFlash(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> flash(file.begin() + kUpdateHeaderSize, file.end());
  flash.resize(flash.size() + kUpdateTrailingBytes, 0);
  return flash;
}
