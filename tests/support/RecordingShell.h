#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/LinkShell.h"
#include "update/UpdateShell.h"

// A headless window for the monitor and the procedures: records what they show and answers boxes and file
// dialogs from a script. Unscripted boxes answer OK (or No for a Yes/No kind); an unscripted dialog cancels.
class RecordingShell : public LinkShell, public UpdateShell {
 public:
  // The box OpenSettings records when the script makes the settings file unavailable.
  static constexpr const char* kSettingsUnavailableText = "(settings file unavailable)";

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
  std::vector<std::string> log;          // the log pane's lines (cleared by ClearLog)
  std::vector<std::string> allLogLines;  // every line ever logged, across clears
  int logClears = 0;
  std::string statusText;
  std::vector<std::string> statusHistory;
  bool buttonsEnabled = false;
  std::vector<bool> buttonCalls;  // the busy flag of each UpdateButtons call
  bool pollTimerEnabled = false;
  std::vector<Box> boxes;
  // The texts of `boxes`, in order.
  std::vector<std::string> BoxTexts() const;
  std::vector<Notice> notices;
  std::vector<OpenDialogRequest> dialogs;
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
  std::deque<std::pair<DialogOutcome, std::string>> dialogAnswers;
  bool settingsAvailable = true;
  std::map<std::string, std::string> settings;  // "Section/Key" -> value
  // Whether a connected controller counts for UpdateButtons (the monitor's flag).
  std::function<bool()> deviceConnected;

  // LinkShell.
  void LogLine(const std::string& line) override;
  void ClearLog() override;
  bool ExchangeLogEnabled() override { return exchangeLog; }
  void SetStatusText(const std::string& text) override;
  void UpdateButtons(bool busy) override;
  void SetPollTimerEnabled(bool enabled) override;
  void ProgressStart(int total, const std::string& statusText) override;
  // The gauge's step as the window does it: a no-op once the sum has reached the total.
  void ProgressStep(int amount) override;
  void ProgressHide() override;
  // UpdateShell.
  int MessageBox(int kind, const std::string& text) override;
  DialogOutcome ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) override;
  std::unique_ptr<SettingsStore> OpenSettings() override;
  void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) override;
  void AwaitingController(AwaitedController what) override { awaited.push_back(what); }
};
