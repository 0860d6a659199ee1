#pragma once

#include <string>

#include "lang/TextFormat.h"

// The window as the link and the device monitor see it: the log pane, the status bar, the toolbar buttons,
// the device poll timer and the progress gauge. The main window implements it, the command line gives a
// terminal's version, and tests use a recording shell.
class LinkShell {
 public:
  virtual ~LinkShell() = default;

  // Log pane.
  virtual void LogLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;
  // Whether the exchange log is on: one log line per packet.
  virtual bool ExchangeLogEnabled() = 0;
  // Status bar panel 0.
  virtual void SetStatusText(const std::string& text) = 0;
  // Enables both toolbar buttons exactly when not busy and a controller is connected.
  virtual void UpdateButtons(bool busy) = 0;
  // The device poll timer.
  virtual void SetPollTimerEnabled(bool enabled) = 0;
  // Progress gauge: shown for `total` units with a status text, advanced after each block written, hidden.
  virtual void ProgressStart(int total, const std::string& statusText) = 0;
  virtual void ProgressStep(int amount) = 0;
  virtual void ProgressHide() = 0;
};

// A shell that shows nothing: no log, exchange log off, no gauge.
class SilentLinkShell final : public LinkShell {
 public:
  void LogLine(const std::string&) override {}
  void ClearLog() override {}
  bool ExchangeLogEnabled() override { return false; }
  void SetStatusText(const std::string&) override {}
  void UpdateButtons(bool) override {}
  void SetPollTimerEnabled(bool) override {}
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep(int) override {}
  void ProgressHide() override {}
};

// A printf-style line for a shell's log pane; texts are cut at 999 bytes.
void LogLine(LinkShell& shell, const char* format, ...) VELT4ON_PRINTF(2, 3);
