#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/LinkShell.h"
#include "update/UpdateShell.h"

// A headless window for the monitor and the procedures: records what they show and answers boxes from a
// script. Unscripted boxes answer OK (or No for a Yes/No kind).
class RecordingShell : public LinkShell, public UpdateShell {
 public:
  struct Box {
    int kind;
    std::string text;
  };
  struct Notice {
    int clearAfterMs;
    int blinkIntervalMs;
    std::string text;
  };

  // What was shown, in order.
  std::vector<std::string> log;          // the log pane's lines (cleared by NewLog)
  std::vector<std::string> allLogLines;  // every line ever logged, across clears
  int logClears = 0;
  std::string statusText;
  std::vector<std::string> statusHistory;
  bool buttonsEnabled = false;         // as the window's toolbar would be: on from seen to lost
  std::vector<bool> controllerEvents;  // true for each ControllerSeen, false for each ControllerLost
  bool pollTimerEnabled = false;
  std::vector<Box> boxes;
  // The texts of `boxes`, in order.
  std::vector<std::string> BoxTexts() const;
  std::vector<Notice> notices;
  std::vector<AwaitedController> awaited;  // the update's waits for the controller, in order
  // Progress gauge as the window would keep it.
  bool gaugeVisible = false;
  int gaugeTotal = 0;
  int gaugeStarts = 0;  // one per pass of a transfer
  int progressSum = 0;
  std::vector<int> progressSteps;
  std::string progressStatusText;

  // Script.
  bool exchangeLog = false;  // the exchange-log item ticked
  std::deque<int> boxAnswers;

  // LinkShell.
  void LogLine(const std::string& line) override;
  void NewLog() override;
  bool ExchangeLogEnabled() override { return exchangeLog; }
  void ControllerStatus(const std::string& text) override;
  void ControllerSeen() override;
  void ControllerLost() override;
  void PollingChanged(bool polling) override { pollTimerEnabled = polling; }
  void TransferStarted(int total, const std::string& statusText) override;
  // The gauge's step as the window does it: a no-op once the sum has reached the total.
  void BytesWritten(int amount) override;
  void TransferOver() override;
  // UpdateShell.
  int MessageBox(int kind, const std::string& text) override;
  void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) override;
  void AwaitingController(AwaitedController what) override { awaited.push_back(what); }
};
