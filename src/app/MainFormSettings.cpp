#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include "app/MainForm.h"
#include "app/SettingsFile.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "settings/SettingsFileRights.h"

// The window's own values in the settings file: where it stands, its page, its switches and its language.

namespace {

constexpr BilingualText kFrozen =
    BILINGUAL("Файл конфигурации только для чтения, настройки не сохраняются: %s",
              "The configuration file is read-only; settings are not saved: %s");

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize();
}

}  // namespace

void TMainForm::LoadSettings() {
  const QSize screen = PrimaryScreenSize();
  const std::unique_ptr<IniSettingsStore> store = OpenSettingsFile(settingsPath_, *this);
  if (store == nullptr) {
    return;
  }
  // The frame's size is known once the window exists on the platform, not before.
  winId();
  const WindowSettings settings =
      ReadWindowSettings(*store, screen, frameGeometry().size(), PageControlMain->count());
  move(settings.left, settings.top);
  PageControlMain->setCurrentIndex(settings.activePage);
  MenuItemLog->setChecked(settings.exchangeLog);
  MenuItemDebug->setChecked(settings.debug);
  SetLanguage(settings.language);
  // Said once, in the language just chosen; the close then leaves the file alone without a box.
  if (SettingsFileIsFrozen(settingsPath_)) {
    LogLine(FormatText(SelectText(kFrozen), settingsPath_.c_str()));
  }
}

void TMainForm::SaveSettings() {
  const QPoint position = pos();
  WriteWindowSettings(settingsPath_,
                      {.top = position.y(),
                       .left = position.x(),
                       .activePage = PageControlMain->currentIndex(),
                       .language = SetLanguage(-1),
                       .exchangeLog = MenuItemLog->isChecked(),
                       .debug = MenuItemDebug->isChecked()},
                      *this);
}
