#include "app/UpdateFileChoice.h"

#include <filesystem>

#include "lang/BilingualText.h"
#include "lang/Language.h"

namespace {

constexpr BilingualText kDialogMessage =
    BILINGUAL("Ошибка создания формы диалога", "Failed to create the dialog");
constexpr BilingualText kDialogTitle =
    BILINGUAL("Выбор файла обновления прошивки устройства", "The choice of device firmware update file");

constexpr const char* kDirectorySection = "DirectoryProg";
constexpr const char* kDirectoryKey = "PROG";
constexpr const char* kUpdateFilter = "*.LDR|*.LDR";
constexpr const char* kUpdateExtension = "LDR";

// "/" everywhere, and the platform's own separator where it is another (the backslash on Windows).
constexpr const char* kPathSeparators = std::filesystem::path::preferred_separator == '/' ? "/" : "/\\";

// The stored path's directory with its trailing separator; empty without one.
std::string StoredDirectory(const std::string& path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace

std::string ChooseUpdateFile(FileChoiceHost& host, UpdateShell& boxes) {
  OpenDialogRequest request;
  {
    const std::unique_ptr<SettingsStore> settings = host.OpenSettings();
    if (!settings) {
      return {};
    }
    request.initialDirectory = StoredDirectory(settings->ReadString(kDirectorySection, kDirectoryKey, ""));
  }
  request.title = SelectText(kDialogTitle);
  request.filter = kUpdateFilter;
  request.defaultExtension = kUpdateExtension;

  std::string path;
  switch (host.ExecuteOpenDialog(request, path)) {
    case DialogOutcome::Chosen:
      return path;
    case DialogOutcome::NotCreated:
      MessageBoxFmt(boxes, kBoxError, "%s", SelectText(kDialogMessage));
      return {};
    case DialogOutcome::Cancelled:
      break;
  }
  return {};
}

void RememberUpdateDir(FileChoiceHost& host, const std::string& path) {
  if (path.empty()) {
    return;
  }
  const std::unique_ptr<SettingsStore> settings = host.OpenSettings();
  if (!settings) {
    return;
  }
  // A path that cannot be stored only costs the next dialog its starting directory; the update goes on.
  settings->WriteString(kDirectorySection, kDirectoryKey, path);
}

UpdateFileSource DialogFileSource(FileChoiceHost& host, UpdateShell& boxes) {
  return [&host, &boxes] {
    const std::string path = ChooseUpdateFile(host, boxes);
    // Remembered before the file is opened, so that a rejected file's directory is offered again.
    RememberUpdateDir(host, path);
    return path;
  };
}
