#include "app/SettingsFile.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include "app/LanguageSwitch.h"
#include "app/MainForm.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "settings/SettingsFileRights.h"

namespace {

constexpr BilingualText kOpenError = BILINGUAL("Ошибка чтения файла конфигурации программы",
                                               "Error reading the configuration file of the program");
constexpr BilingualText kWriteError = BILINGUAL("Ошибка записи файла конфигурации программы\n%s",
                                                "Error writing the configuration file of the program\n%s");
constexpr BilingualText kFrozen =
    BILINGUAL("Файл конфигурации только для чтения, настройки не сохраняются: %s",
              "The configuration file is read-only; settings are not saved: %s");

constexpr const char* kKeyTop = "MainTop";
constexpr const char* kKeyLeft = "MainLeft";
constexpr const char* kKeyPage = "ActivePage";
constexpr const char* kKeyLanguage = "Lang";
constexpr const char* kKeyLog = "Log";
constexpr const char* kKeyDebug = "Debug";

int WithinOrDefault(int value, int lowest, int highest, int fallback) {
  return value < lowest || value > highest ? fallback : value;
}

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize();
}

}  // namespace

std::unique_ptr<IniSettingsStore> OpenSettingsFile(const std::string& path, UpdateShell& boxes) {
  const QFileInfo file(QString::fromStdString(path));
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
  settings.left = WithinOrDefault(store.ReadInteger(kMainSettings, kKeyLeft, defaultLeft),
                                  -(window.width() / 2), screen.width() - window.width() / 2, defaultLeft);
  settings.activePage = WithinOrDefault(store.ReadInteger(kMainSettings, kKeyPage, 0), 0, pageCount - 1, 0);
  settings.exchangeLog = store.ReadBool(kMainSettings, kKeyLog, false);
  settings.debug = store.ReadBool(kMainSettings, kKeyDebug, false);
  settings.language = store.ReadInteger(kMainSettings, kKeyLanguage, 0);
  return settings;
}

void LoadSettings(TMainForm& form) {
  const QSize screen = PrimaryScreenSize();
  const std::unique_ptr<IniSettingsStore> store = OpenSettingsFile(form.SettingsPath(), form);
  if (store == nullptr) {
    return;
  }
  // The frame's size is known once the window exists on the platform, not before.
  form.winId();
  const WindowSettings settings =
      ReadWindowSettings(*store, screen, form.frameGeometry().size(), form.PageControlMain->count());
  form.move(settings.left, settings.top);
  form.PageControlMain->setCurrentIndex(settings.activePage);
  form.MenuItemLog->setChecked(settings.exchangeLog);
  form.MenuItemDebug->setChecked(settings.debug);
  SetLanguage(form, settings.language);
  // Said once, in the language just chosen; the close then leaves the file alone without a box.
  if (SettingsFileIsFrozen(form.SettingsPath())) {
    form.LogLine(FormatText(SelectText(kFrozen), form.SettingsPath().c_str()));
  }
}

void SaveSettings(TMainForm& form) {
  // A file the user made read-only is kept as it is.
  if (SettingsFileIsFrozen(form.SettingsPath())) {
    return;
  }
  const std::unique_ptr<IniSettingsStore> store = OpenSettingsFile(form.SettingsPath(), form);
  if (store == nullptr) {
    return;
  }
  const QPoint position = form.pos();
  const bool saved = store->WriteValues({
      {kMainSettings, kKeyTop, IntegerValue(position.y())},
      {kMainSettings, kKeyLeft, IntegerValue(position.x())},
      {kMainSettings, kKeyPage, IntegerValue(form.PageControlMain->currentIndex())},
      {kMainSettings, kKeyLanguage, IntegerValue(SetLanguage(form, -1))},
      {kMainSettings, kKeyLog, BoolValue(form.MenuItemLog->isChecked())},
      {kMainSettings, kKeyDebug, BoolValue(form.MenuItemDebug->isChecked())},
  });
  if (!saved) {
    MessageBoxFmt(form, kBoxError, SelectText(kWriteError), form.SettingsPath().c_str());
  }
}
