#pragma once

#include <memory>
#include <string>

#include "lang/TextFormat.h"
#include "settings/SettingsStore.h"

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

struct OpenDialogRequest {
  std::string initialDirectory;  // empty: wherever the platform puts it
  std::string title;
  std::string filter;            // "description|pattern", e.g. "*.LDR|*.LDR"
  std::string defaultExtension;  // without the dot
};

enum class DialogOutcome { Chosen, Cancelled, NotCreated };

// What the update waits for when the controller is silent.
enum class AwaitedController {
  Loader,  // an application handed over restarts into its loader
  Return,  // the controller left during the transfer (restarting, or unplugged)
};

// The window as the update and reset procedures see it beyond the link's shell: boxes, the file choice, the
// settings and the notice strip. The main window implements it, the command line answers from its options,
// and tests use a recording shell that answers from a script.
class UpdateShell {
 public:
  virtual ~UpdateShell() = default;

  // A modal box, top-most, centred on the window; returns kBoxAnswerOk/Yes/No, or 0 when it could not show.
  virtual int MessageBox(int kind, const std::string& text) = 0;
  // The open-file dialog, centred on the window. On Chosen, `path` is the full path.
  virtual DialogOutcome ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) = 0;
  // The settings file for one operation, or nullptr after an error box.
  virtual std::unique_ptr<SettingsStore> OpenSettings() = 0;
  // A notice beside the toolbar, cleared after `clearAfterMs` (0: never), blinking every `blinkIntervalMs`.
  virtual void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) = 0;
  // The update starts waiting for the controller; once per wait. The window shows the wait in its status bar
  // already (the monitor's lines), so nothing is needed there.
  virtual void AwaitingController(AwaitedController /*what*/) {}
};

// A shell that shows nothing, answers no box (0), cancels the dialog and has no settings file.
class SilentUpdateShell final : public UpdateShell {
 public:
  int MessageBox(int, const std::string&) override { return 0; }
  DialogOutcome ExecuteOpenDialog(const OpenDialogRequest&, std::string&) override {
    return DialogOutcome::Cancelled;
  }
  std::unique_ptr<SettingsStore> OpenSettings() override { return nullptr; }
  void ShowNotice(int, int, const std::string&) override {}
};

// A printf-style box of a shell; texts are cut at 999 bytes.
int MessageBoxFmt(UpdateShell& shell, int kind, const char* format, ...) VELT4ON_PRINTF(3, 4);
