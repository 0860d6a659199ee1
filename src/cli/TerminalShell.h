#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "cli/CliConsole.h"
#include "link/LinkShell.h"
#include "update/UpdateShell.h"

// The procedures' window, as a terminal gives it: error boxes become lines on standard error, questions are
// asked on the terminal (or answered by an option, or refused when there is no terminal), the gauge becomes
// a progress bar redrawn in place (plain lines when standard error is not a terminal), waits are announced
// on a status line, and the log pane's lines go to the exchange log file when there is one.
class TerminalShell final : public LinkShell, public UpdateShell {
 public:
  explicit TerminalShell(const CliConsole& console);

  // The exchange log: the log pane's lines and, with it, one line per packet. False when it cannot be
  // written.
  bool OpenLog(const std::string& path);
  bool LogOpen() const { return log_ != nullptr; }

  // The options that bear on the question being asked: the one that would allow it without asking
  // ("--allow-reinstall"), and the one given that answers it Yes, if any.
  struct QuestionOptions {
    const char* allowedBy = nullptr;
    const char* answeredBy = nullptr;
  };

  // What the procedures do not ask a user on the command line.
  std::function<QuestionOptions()> questionOptions;  // unset: every question is asked
  bool quiet = false;                                // nothing but the report on standard output (JSON mode)
  bool echoLog = false;  // the log pane's lines also go to standard output (unless quiet)
  // Runs after each step of the gauge, as the window's gauge lets due timers run.
  std::function<void()> afterProgressStep;
  // Runs when the gauge starts: the first block of a transfer is about to go out.
  std::function<void()> onProgressStart;

  // A line about what the program does now, on standard error; the progress bar gives way to it.
  void Status(const std::string& text);

  // What happened, for the command's result.
  const std::string& LastError() const { return lastError_; }
  const std::string& Notice() const { return notice_; }

  // LinkShell. The exchange log is on exactly when its file is open.
  void LogLine(const std::string& line) override;
  void NewLog() override {}
  bool ExchangeLogEnabled() override { return LogOpen(); }
  void ControllerStatus(const std::string&) override {}
  void ControllerSeen() override {}
  void ControllerLost() override {}
  void PollingChanged(bool) override {}
  // The bar appears with the first step, so that a wait before the first block leaves no empty bar behind.
  void TransferStarted(int total, const std::string& statusText) override;
  // Like the window's gauge, it stops counting once the total is reached.
  void BytesWritten(int amount) override;
  // Ends the bar's line, leaving the bar as it last was.
  void TransferOver() override;
  // UpdateShell.
  int MessageBox(int kind, const std::string& text) override;
  // The command says what became of the update; the notice is kept for it.
  void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) override;
  void AwaitingController(AwaitedController what) override;

 private:
  void WriteLog(const std::string& line);
  int Ask(const std::string& question);
  void DrawProgress();
  // Blanks the bar's line on the terminal, for another line to take its place.
  void ClearProgressLine();

  const CliConsole& console_;
  std::unique_ptr<std::ofstream> log_;
  std::string lastError_;
  std::string notice_;
  // Progress.
  bool progressStarted_ = false;
  bool progressShown_ = false;  // the bar's line is open on the terminal
  int progressTotal_ = 0;
  int progressSum_ = 0;
  int progressTenths_ = -1;  // the last tenth printed as a plain line
  std::string progressText_;
  std::string progressLine_;  // the bar as last drawn
};
