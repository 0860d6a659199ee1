/*
 * Switches the window's language through SetLanguage, the menu items and a hidden button, and
 * checks that captions, hints, the log and message boxes follow. Index 0 is Russian and 1 English.
 * Selecting a language also clears the monitor's connected flag, so the next run of the timer's
 * handler finds the controller again and announces it in the new language.
 */
#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "app/WindowLinkHooks.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

namespace {

using LanguageSwitch = WindowTest;

TEST_F(LanguageSwitch, EnglishTicksItsItemAndTranslatesTheWindowExceptItsXComponents) {
  EXPECT_EQ(form->SetLanguage(1), 1);
  EXPECT_EQ(LanguageIndex(), 1);
  EXPECT_TRUE(form->MenuItemLanguageEnglishx->isChecked());
  EXPECT_FALSE(form->MenuItemLanguageRussianx->isChecked());
  EXPECT_EQ(form->windowTitle(), "Update program QOR VELT4ON. Version 1.01 ( QOR firmware service )");
  EXPECT_EQ(form->MenuItemDebug->text(), "Debug");
  EXPECT_EQ(form->MenuItemLog->text(), "Communication log");
  EXPECT_EQ(form->PageControlMain->tabText(0), "Monitoring");
  EXPECT_EQ(Hint(form->SpeedButtonUpdateDevice), "Firmware update");
  EXPECT_EQ(Hint(form->SpeedButtonReset), "Reset device");
  EXPECT_EQ(Hint(form->PanelMenu), "Select Options from the menu after clicking the right mouse button");
  EXPECT_TRUE(ShowHint(form->PanelMenu));
  EXPECT_EQ(form->PanelMenu->toolTip(), Hint(form->PanelMenu));
  EXPECT_EQ(form->MenuItemLanguagex->text(), "Язык/Language");
  EXPECT_EQ(form->MenuItemLanguageRussianx->text(), "Русский");
  EXPECT_EQ(form->MenuItemLanguageEnglishx->text(), "English");
  EXPECT_EQ(form->SpeedButtonLanguageMakerx->text(), "L");

  // The way back matters as well: the Russian texts must return after English has replaced them.
  form->MenuItemLanguageRussianx->trigger();
  EXPECT_EQ(LanguageIndex(), 0);
  EXPECT_TRUE(form->MenuItemLanguageRussianx->isChecked());
  EXPECT_FALSE(form->MenuItemLanguageEnglishx->isChecked());
  EXPECT_EQ(form->windowTitle(), "Программа обновления QOR VELT4ON. Версия 1.01 ( QOR firmware service )");
  EXPECT_EQ(form->MenuItemDebug->text(), "Отладка");
  EXPECT_EQ(form->MenuItemLog->text(), "Лог обмена");
  EXPECT_EQ(form->PageControlMain->tabText(0), "Мониторинг");
  EXPECT_EQ(Hint(form->SpeedButtonUpdateDevice), "Обновление ПО устройства");
}

TEST_F(LanguageSwitch, AnyOtherValueSelectsRussianAndMinusOneOnlyAsks) {
  // Starting from English makes the fall back to 0 a real change.
  form->MenuItemLanguageEnglishx->trigger();
  EXPECT_EQ(form->SetLanguage(5), 0);
  EXPECT_TRUE(form->MenuItemLanguageRussianx->isChecked());

  form->SetLanguage(1);
  // Title and connected flag act as markers: a real selection would translate the title again and
  // clear the flag, so both staying shows that -1 changed nothing.
  form->setWindowTitle("probe");
  form->Monitor().SetDeviceConnected(true);
  EXPECT_EQ(form->SetLanguage(-1), 1);
  EXPECT_EQ(form->windowTitle(), "probe");
  EXPECT_TRUE(form->Monitor().DeviceConnected());

  // The hidden "L" button selects Russian.
  form->SpeedButtonLanguageMakerxClick();
  EXPECT_EQ(LanguageIndex(), 0);
  EXPECT_FALSE(form->Monitor().DeviceConnected());
}

TEST_F(LanguageSwitch, AnAttachedControllerIsAnnouncedAgainInTheNewLanguage) {
  EmulatedController controller(ControllerConfig{}, &SteadyTickCount);
  transport.AddDevice({.path = "sim-0"}, controller);

  // The handler is called directly, so the test does not wait for the timer.
  form->TimerQORNOVRATOUCHTestTimer();
  ASSERT_TRUE(form->Monitor().DeviceConnected());
  EXPECT_TRUE(form->Memo->toPlainText().contains("Контроллер подключен"));
  EXPECT_TRUE(form->SpeedButtonReset->isEnabled());

  // Also when the language chosen is the one already selected.
  for (const int language : {1, 1}) {
    form->LogLine("older line");
    form->SetLanguage(language);
    EXPECT_FALSE(form->Monitor().DeviceConnected());
    form->TimerQORNOVRATOUCHTestTimer();
    ASSERT_TRUE(form->Monitor().DeviceConnected());
    const QString log = form->Memo->toPlainText();
    EXPECT_TRUE(log.startsWith("******** Controller is connected")) << log.toStdString();
    EXPECT_FALSE(log.contains("older line"));
  }
}

// Qt's own texts follow the switch: the buttons of the question before installing the same version.
TEST_F(LanguageSwitch, TheBoxesStandardButtonsSpeakTheLanguage) {
  struct Case {
    int language;
    const char* yes;
    const char* no;
  };
  // The third round shows that Qt's own button texts return to Russian after English.
  for (const Case& c : {Case{0, "Да", "Нет"}, Case{1, "Yes", "No"}, Case{0, "Да", "Нет"}}) {
    SCOPED_TRACE(c.language);
    form->SetLanguage(c.language);
    QString yes;
    QString no;
    // Set up before the box opens, as the texts can be read only while it exists. The & that marks
    // a button's shortcut letter is removed before comparing.
    BoxAnswerer answerer([&](QMessageBox& box) {
      yes = box.button(QMessageBox::Yes)->text().remove('&');
      no = box.button(QMessageBox::No)->text().remove('&');
    });
    MessageBoxFmt(*form, kBoxWarning, "%s",
                  "Вы пытаетесь загрузить такую же версию как и в устройстве\nПродолжаем?");
    // Without an answered box both strings would be empty, and the comparisons below would say
    // nothing about the translation.
    ASSERT_TRUE(answerer.Answered());
    EXPECT_EQ(yes, QString::fromUtf8(c.yes));
    EXPECT_EQ(no, QString::fromUtf8(c.no));
  }
}

}  // namespace
