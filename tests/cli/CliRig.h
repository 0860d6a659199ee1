#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliConsole.h"
#include "lang/Language.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"
#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

// velt4on-cli run in process against emulated controllers on the in-process bus, with a fake clock that its
// sleeps move on (and every read moves by 1 ms, so reply time-outs end) and a console that records what it
// printed and answers questions from a script. Files go to a directory of the test's own; texts are English.
class CliRig {
 public:
  CliRig() {
    ResetLinkState();
    ResetMonitorState();
    ResetUpdateState();
    ResetDeviceHandleState();
    SetLanguageIndex(1);
    SetHidTransport(&transport);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory = std::filesystem::path(::testing::TempDir()) / "velt4on-cli" /
                (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);

    console.out = [this](const std::string& text) { out += text; };
    console.err = [this](const std::string& text) { err += text; };
    console.readLine = [this] {
      questions++;
      if (answers.empty()) {
        return std::string();
      }
      std::string answer = answers.front();
      answers.pop_front();
      return answer;
    };
    console.tickCount = [this] { return now++; };
    console.sleep = [this](std::uint32_t milliseconds) { now += milliseconds; };
  }
  ~CliRig() {
    SetHidTransport(nullptr);
    ResetDeviceHandleState();
    ResetUpdateState();
    std::filesystem::remove_all(directory);
  }
  CliRig(const CliRig&) = delete;
  CliRig& operator=(const CliRig&) = delete;

  // A controller on the bus, at path "sim-<n>", in the order added.
  EmulatedController& Add(ControllerConfig config) {
    controllers.emplace_back(std::move(config), [this] { return now; });
    transport.AddDevice({.path = "sim-" + std::to_string(controllers.size() - 1)}, controllers.back());
    return controllers.back();
  }

  std::string Write(const std::string& name, const UpdateFileBuilder& file) {
    const std::string path = (directory / name).string();
    EXPECT_TRUE(file.WriteTo(path));
    return path;
  }

  int Run(const std::vector<std::string>& arguments) {
    out.clear();
    err.clear();
    return RunCli(arguments, console);
  }

  // Standard output as one JSON object; a failure when it is not one.
  QJsonObject Json() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_TRUE(document.isObject()) << out;
    return document.object();
  }

  std::uint32_t now = 5000;
  SimTransport transport;
  std::deque<EmulatedController> controllers;
  CliConsole console;
  std::string out;
  std::string err;
  std::deque<std::string> answers;
  int questions = 0;
  std::filesystem::path directory;
};

// What the controller's flash must hold after an update from `file`: the image, the file's checksum, and the
// 30 zero bytes that follow the file.
inline std::vector<std::uint8_t> FlashAfter(const UpdateFileBuilder& file) {
  const std::vector<std::uint8_t> bytes = file.Build();
  std::vector<std::uint8_t> flash(bytes.begin() + kUpdateHeaderSize, bytes.end());
  flash.resize(flash.size() + kUpdateTrailingBytes, 0);
  return flash;
}
