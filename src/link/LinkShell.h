#pragma once

#include <string>

#include "lang/TextFormat.h"

// What the link and the device monitor tell the face that shows them, in the program's own terms: log lines,
// the controller's comings and goings and its status, the rhythm of the poll, and a transfer's progress. The
// window maps them to its log pane, toolbar buttons, status bar, poll timer and gauge; the command line to
// its lines, bar and exchange log; tests record them.
class LinkShell {
 public:
  virtual ~LinkShell() = default;

  // A line for the log.
  virtual void LogLine(const std::string& line) = 0;
  // The log starts afresh: a controller was found, or an update read its identity.
  virtual void NewLog() = 0;
  // Whether the exchange log is on: one log line per packet.
  virtual bool ExchangeLogEnabled() = 0;
  // What the monitor says about the controller now (repeated at every poll).
  virtual void ControllerStatus(const std::string& text) = 0;
  // The monitor found the controller, or lost it (gone, out of reach, or held by another program).
  virtual void ControllerSeen() = 0;
  virtual void ControllerLost() = 0;
  // The monitor's poll stops (false) while it runs, and resumes (true) after.
  virtual void PollingChanged(bool polling) = 0;
  // A transfer of `total` bytes starts under a status text; `amount` more bytes were written; no transfer is
  // shown any more (the monitor polls again, or the transfer ended).
  virtual void TransferStarted(int total, const std::string& statusText) = 0;
  virtual void BytesWritten(int amount) = 0;
  virtual void TransferOver() = 0;
};

// A shell that shows nothing: no log, exchange log off, no gauge.
class SilentLinkShell final : public LinkShell {
 public:
  void LogLine(const std::string&) override {}
  void NewLog() override {}
  bool ExchangeLogEnabled() override { return false; }
  void ControllerStatus(const std::string&) override {}
  void ControllerSeen() override {}
  void ControllerLost() override {}
  void PollingChanged(bool) override {}
  void TransferStarted(int, const std::string&) override {}
  void BytesWritten(int) override {}
  void TransferOver() override {}
};

// A printf-style line for a shell's log pane; texts are cut at 999 bytes.
void LogLine(LinkShell& shell, const char* format, ...) VELT4ON_PRINTF(2, 3);
