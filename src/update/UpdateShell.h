#pragma once

#include <string>

#include "lang/TextFormat.h"

// Message-box kinds (the low byte chooses title and buttons) and answers.
inline constexpr int kBoxError = 0x10;
inline constexpr int kBoxQuestion = 0x20;
inline constexpr int kBoxWarning = 0x30;
inline constexpr int kBoxInformation = 0x40;
// With kBoxWarning: a warning that asks nothing (an OK button only).
inline constexpr int kBoxStatement = 0x100;
inline constexpr int kBoxAnswerOk = 1;
inline constexpr int kBoxAnswerYes = 6;
inline constexpr int kBoxAnswerNo = 7;

// What the update waits for when the controller is silent.
enum class AwaitedController {
  Loader,  // an application handed over restarts into its loader
  Return,  // the controller left during the transfer (restarting, or unplugged)
};

// What the update and reset procedures tell the face beyond the link's shell: errors and questions (boxes),
// the update's notice and its waits for the controller. The window shows boxes and its notice strip, the
// command line answers from its options, and tests use a recording shell that answers from a script.
class UpdateShell {
 public:
  virtual ~UpdateShell() = default;

  // A modal box, top-most, centred on the window; returns kBoxAnswerOk/Yes/No, or 0 when it could not show.
  virtual int MessageBox(int kind, const std::string& text) = 0;
  // A notice beside the toolbar, cleared after `clearAfterMs` (0: never), blinking every `blinkIntervalMs`.
  virtual void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) = 0;
  // The update starts waiting for the controller; once per wait. The window shows the wait in its status bar
  // already (the monitor's lines), so nothing is needed there.
  virtual void AwaitingController(AwaitedController /*what*/) {}
};

// A shell that shows nothing and answers no box (0).
class SilentUpdateShell final : public UpdateShell {
 public:
  int MessageBox(int, const std::string&) override { return 0; }
  void ShowNotice(int, int, const std::string&) override {}
};

// A printf-style box of a shell; texts are cut at 999 bytes.
int MessageBoxFmt(UpdateShell& shell, int kind, const char* format, ...) VELT4ON_PRINTF(3, 4);
