/*
 * Opens the settings file and moves the main window's state between it and WindowSettings. Reading
 * takes a store that is already open and replaces out-of-range positions and pages with defaults.
 * Writing opens its own store for the one save and reports failure through the given UpdateShell.
 */
#include "app/SettingsFile.h"

#include <QFileInfo>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "settings/SettingsFileRights.h"

namespace {

constexpr BilingualText kOpenError = BILINGUAL("Ошибка чтения файла конфигурации программы",
                                               "Error reading the configuration file of the program");
constexpr BilingualText kWriteError = BILINGUAL("Ошибка записи файла конфигурации программы\n%s",
                                                "Error writing the configuration file of the program\n%s");

constexpr const char* kKeyTop = "MainTop";
constexpr const char* kKeyLeft = "MainLeft";
constexpr const char* kKeyPage = "ActivePage";
constexpr const char* kKeyLanguage = "Lang";
constexpr const char* kKeyLog = "Log";
constexpr const char* kKeyDebug = "Debug";

// Both bounds are inclusive, and the fallback is returned unchecked: it may itself lie outside
// them, as a negative default top does when the window is taller than the screen.
int WithinOrDefault(int value, int lowest, int highest, int fallback) {
  return value < lowest || value > highest ? fallback : value;
}

}  // namespace

std::unique_ptr<IniSettingsStore> OpenSettingsFile(const std::string& path, UpdateShell& boxes) {
  const QFileInfo file(QString::fromStdString(path));
  // A file that does not exist yet is accepted, so a first run can go on with defaults; an
  // existing directory is refused like an unreadable file.
  if (path.empty() || (file.exists() && (!file.isFile() || !file.isReadable()))) {
    MessageBoxFmt(boxes, kBoxError, "%s", SelectText(kOpenError));
    return nullptr;
  }
  return std::make_unique<IniSettingsStore>(path);
}

WindowSettings ReadWindowSettings(SettingsStore& store, QSize screen, QSize window, int pageCount) {
  WindowSettings settings;
  const int defaultTop = screen.height() / 2 - window.height() / 2;
  const int defaultLeft = screen.width() / 2 - window.width() / 2;
  // The top edge stays on the screen, and at least half the window within its right and bottom edges.
  settings.top = WithinOrDefault(store.ReadInteger(kMainSettings, kKeyTop, defaultTop), 0,
                                 screen.height() - window.height() / 2, defaultTop);
  // On a 1920-pixel screen an 800-pixel window may start from -400 to 1520; a stored 1600 gives
  // the default, 960 - 400 = 560.
  settings.left = WithinOrDefault(store.ReadInteger(kMainSettings, kKeyLeft, defaultLeft),
                                  -(window.width() / 2), screen.width() - window.width() / 2, defaultLeft);
  // With no pages the highest bound is -1, so the result is still page 0.
  settings.activePage = WithinOrDefault(store.ReadInteger(kMainSettings, kKeyPage, 0), 0, pageCount - 1, 0);
  settings.exchangeLog = store.ReadBool(kMainSettings, kKeyLog, false);
  settings.debug = store.ReadBool(kMainSettings, kKeyDebug, false);
  settings.language = store.ReadInteger(kMainSettings, kKeyLanguage, 0);
  return settings;
}

void WriteWindowSettings(const std::string& path, const WindowSettings& settings, UpdateShell& boxes) {
  // A file the user made read-only is kept as it is.
  if (SettingsFileIsFrozen(path)) {
    return;
  }
  const std::unique_ptr<IniSettingsStore> store = OpenSettingsFile(path, boxes);
  // OpenSettingsFile has already shown its box, so a second one here would repeat the error.
  if (store == nullptr) {
    return;
  }
  const bool saved = store->WriteValues({
      {kMainSettings, kKeyTop, IntegerValue(settings.top)},
      {kMainSettings, kKeyLeft, IntegerValue(settings.left)},
      {kMainSettings, kKeyPage, IntegerValue(settings.activePage)},
      {kMainSettings, kKeyLanguage, IntegerValue(settings.language)},
      {kMainSettings, kKeyLog, BoolValue(settings.exchangeLog)},
      {kMainSettings, kKeyDebug, BoolValue(settings.debug)},
  });
  if (!saved) {
    MessageBoxFmt(boxes, kBoxError, SelectText(kWriteError), path.c_str());
  }
}
