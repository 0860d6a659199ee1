#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "cli/CliCommands.h"
#include "cli/CliConsole.h"
#include "lang/Language.h"
#include "sim/UpdateFileBuilder.h"

// The JSON reader is Qt's: a build without Qt runs the tests that need no JSON.
#if __has_include(<QJsonDocument>)
#include <QJsonDocument>
#include <QJsonObject>
#define VELT4ON_CLI_RIG_JSON 1
#endif

// velt4on-cli run in process against emulated controllers on the rig's bus, with a console that records what
// it printed and answers questions from a script. Its clock is the rig's fake clock: every read moves it by
// 1 ms (so reply time-outs end) and its sleeps move it on. The command installs its own shell and event loop
// for each run. Texts are English.
class CliRig : public ControllerRig {
 public:
  CliRig() {
    SetLanguageIndex(1);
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
    console.tickCount = [this] { return env.clock.Read(); };
    console.sleep = [this](std::uint32_t milliseconds) { env.clock.now += milliseconds; };
  }

  int Run(const std::vector<std::string>& arguments) {
    out.clear();
    err.clear();
    return RunCli(arguments, console, transport);
  }

#ifdef VELT4ON_CLI_RIG_JSON
  // Standard output as one JSON object; a failure when it is not one.
  QJsonObject Json() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_TRUE(document.isObject()) << out;
    return document.object();
  }
#endif

  CliConsole console;
  std::string out;
  std::string err;
  std::deque<std::string> answers;
  int questions = 0;
};
