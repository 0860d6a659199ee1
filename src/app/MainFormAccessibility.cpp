/*
 * Gives the main window's controls accessible names and descriptions, choosing each text from a
 * Russian and English pair at the moment it is set. The widgets keep the strings they were given,
 * so a language change needs a fresh call: CreateComponents makes the first one and SetLanguage
 * repeats it after switching.
 */
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "app/MainForm.h"
#include "app/ProgressStrip.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"

// What a screen reader says of the window's controls, in the current language. The toolbar buttons are
// named by their hints; the status panel is named by its text, so that a new status is announced as it
// comes; the notice strip by its notice (ProgressStrip).

namespace {

constexpr BilingualText kUpdateDescription =
    BILINGUAL("Выбрать файл обновления и записать его в контроллер",
              "Choose an update file and write it to the controller");
constexpr BilingualText kResetDescription = BILINGUAL("Перезапустить контроллер", "Restart the controller");
constexpr BilingualText kToolBarName = BILINGUAL("Панель инструментов", "Toolbar");
constexpr BilingualText kStripDescription =
    BILINGUAL("Уведомления. Меню параметров: Shift+F10 или клавиша меню",
              "Notices. The options menu: Shift+F10 or the Menu key");
constexpr BilingualText kGaugeName = BILINGUAL("Ход выполнения", "Progress");
constexpr BilingualText kPagesName = BILINGUAL("Страницы", "Pages");
constexpr BilingualText kLogName = BILINGUAL("Журнал", "Log");
constexpr BilingualText kLogDescription =
    BILINGUAL("Сообщения о контроллере. Двойной щелчок очищает журнал",
              "Messages about the controller. A double click clears the log");
constexpr BilingualText kStatusBarName = BILINGUAL("Строка состояния", "Status bar");
constexpr BilingualText kStatusDescription =
    BILINGUAL("Состояние подключения контроллера", "The controller's connection state");
constexpr BilingualText kPopupMenuName = BILINGUAL("Параметры", "Options");

QString Text(const BilingualText& text) {
  return QString::fromUtf8(SelectText(text));
}

}  // namespace

// Uses its widgets and progressStrip_ without null checks, so CreateComponents calls it last, once
// they all exist. A repeated call simply overwrites the former texts.
void TMainForm::NameForScreenReaders() {
  // The name is a copy of the hint as it stands now. SetLanguage therefore calls this after
  // TranslateForm; in the other order, a hint changed there would leave the button named in the
  // former language.
  SpeedButtonUpdateDevice->setAccessibleName(Hint(SpeedButtonUpdateDevice));
  SpeedButtonUpdateDevice->setAccessibleDescription(Text(kUpdateDescription));
  SpeedButtonReset->setAccessibleName(Hint(SpeedButtonReset));
  SpeedButtonReset->setAccessibleDescription(Text(kResetDescription));
  MainToolBar->setAccessibleName(Text(kToolBarName));
  // The keys named in this text are bound in CreateKeyboardActions, so the two must change
  // together.
  PanelMenu->setAccessibleDescription(Text(kStripDescription));
  progressStrip_->NameForScreenReaders();
  CGaugeProgressProcent->setAccessibleName(Text(kGaugeName));
  PageControlMain->setAccessibleName(Text(kPagesName));
  Memo->setAccessibleName(Text(kLogName));
  Memo->setAccessibleDescription(Text(kLogDescription));
  StatusBar->setAccessibleName(Text(kStatusBarName));
  // Only a description is set: a fixed accessible name would be read in place of the label's text
  // and hide the status itself.
  StatusBarPanel->setAccessibleDescription(Text(kStatusDescription));
  PopupMenu->setAccessibleName(Text(kPopupMenuName));
}
