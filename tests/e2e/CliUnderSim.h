#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "sim/UpdateFileBuilder.h"
#include "sim/harness/ReportRecord.h"

// What a run of velt4on-cli under velt4on-sim left behind.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> record;  // the first controller's: one line per report, then the flash
  std::vector<std::vector<std::string>> records;  // every controller's, in the order served
};

// Runs velt4on-cli with `arguments` under velt4on-sim with `harnessOptions` serving `controllers`
// controllers, each recording to its own file (--record's FILE, FILE.2, FILE.3 ...), standard input closed.
inline CliRun RunCliUnderSim(const std::vector<std::string>& harnessOptions,
                             const std::vector<std::string>& arguments, std::size_t controllers = 1) {
  TempDir dir;
  const std::string record = dir.File("record");
  std::string command = SimPath() + " --timeout 60 --record " + record;
  for (const std::string& option : harnessOptions) {
    command += " " + option;
  }
  command += " -- " VELT4ON_CLI_PATH;
  for (const std::string& argument : arguments) {
    command += " " + argument;
  }
  command += " </dev/null >" + dir.File("out") + " 2>" + dir.File("err");
  CliRun run;
  run.exitCode = RunProcess({"/bin/sh", "-c", command}, {}, 90);
  run.out = ReadTextFile(dir.File("out"));
  run.err = ReadTextFile(dir.File("err"));
  for (std::size_t number = 1; number <= controllers; ++number) {
    run.records.push_back(ReadLines(number == 1 ? record : record + "." + std::to_string(number)));
  }
  run.record = run.records.front();
  return run;
}

// Standard output as one JSON object; a failure when it is not one.
inline QJsonObject Json(const CliRun& run) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
  EXPECT_TRUE(document.isObject()) << run.out;
  return document.object();
}

// The record's last line after an exact update from `file`: its image, checksum and 30 zero bytes.
inline std::string FlashLine(const UpdateFileBuilder& file) {
  const std::vector<std::uint8_t> bytes = file.Build();
  std::vector<std::uint8_t> flash(bytes.begin() + 8, bytes.end());
  flash.resize(flash.size() + 30, 0);
  return "flash " + HexBytes(flash.data(), flash.size());
}
