#pragma once

#include <memory>
#include <string>

#include "settings/SettingsStore.h"
#include "update/UpdateProcedure.h"
#include "update/UpdateShell.h"

struct OpenDialogRequest {
  std::string initialDirectory;  // empty: wherever the platform puts it
  std::string title;
  std::string filter;            // "description|pattern", e.g. "*.LDR|*.LDR"
  std::string defaultExtension;  // without the dot
};

enum class DialogOutcome { Chosen, Cancelled, NotCreated };

// The window as the choice of the update file sees it: the open-file dialog and the settings file.
class FileChoiceHost {
 public:
  virtual ~FileChoiceHost() = default;
  // The open-file dialog, centred on the window. On Chosen, `path` is the full path.
  virtual DialogOutcome ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) = 0;
  // The settings file for one operation, or nullptr after an error box.
  virtual std::unique_ptr<SettingsStore> OpenSettings() = 0;
};

// The open-file dialog in the folder of the file chosen last; empty when cancelled or when the settings or
// the dialog failed (after an error box from `boxes`).
std::string ChooseUpdateFile(FileChoiceHost& host, UpdateShell& boxes);
// Stores `path` as the file chosen last; an empty path is not stored.
void RememberUpdateDir(FileChoiceHost& host, const std::string& path);

// The window's file source for the update: the dialog, and the choice remembered before the file is opened.
UpdateFileSource DialogFileSource(FileChoiceHost& host, UpdateShell& boxes);
