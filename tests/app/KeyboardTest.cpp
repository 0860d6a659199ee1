#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "link/DeviceMonitor.h"

namespace {

// The window with a controller seen, so that both toolbar buttons are enabled, the toolbar's procedures
// counted instead of run, and the focus in the log pane, where it usually is.
class Keyboard : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    form->UpdateProcedure = [this] { ++updates; };
    form->ResetProcedure = [this] { ++resets; };
    form->Monitor().SetDeviceConnected(true);
    form->UpdateButtons(false);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Memo->setFocus();
    ASSERT_TRUE(form->Memo->hasFocus());
  }

  // Presses `keys` where the focus is; a button's key clicks it a moment later, as it shows the press.
  void Press(const QKeySequence& keys) {
    QTest::keySequence(QApplication::focusWidget(), keys);
    QTest::qWait(300);
  }

  int updates = 0;
  int resets = 0;
};

struct KeyCase {
  const char* name;
  QKeySequence keys;
  int updates;
  int resets;
};

TEST_F(Keyboard, EachToolbarButtonHasAKeyThatTheLogPaneLeavesToIt) {
  const KeyCase cases[] = {
      {"update", QKeySequence(Qt::CTRL | Qt::Key_U), 1, 0},
      {"reset", QKeySequence(Qt::CTRL | Qt::Key_R), 0, 1},
  };
  form->Memo->setPlainText("a line of the log");
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    updates = 0;
    resets = 0;
    Press(c.keys);
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(form->Memo->toPlainText(), "a line of the log");
  }
  // A disabled button's key does nothing either.
  form->Monitor().SetDeviceConnected(false);
  form->UpdateButtons(false);
  updates = 0;
  resets = 0;
  for (const KeyCase& c : cases) {
    Press(c.keys);
  }
  EXPECT_EQ(updates + resets, 0);
}

TEST_F(Keyboard, ToolTipsNameTheButtonsKeysInBothLanguages) {
  EXPECT_EQ(form->SpeedButtonUpdateDevice->toolTip().toStdString(), "Обновление ПО устройства (Ctrl+U)");
  EXPECT_EQ(form->SpeedButtonReset->toolTip().toStdString(), "Сброс устройства (Ctrl+R)");
  form->SetLanguage(1);
  EXPECT_EQ(form->SpeedButtonUpdateDevice->toolTip().toStdString(), "Firmware update (Ctrl+U)");
  EXPECT_EQ(form->SpeedButtonReset->toolTip().toStdString(), "Reset device (Ctrl+R)");
  // The hints themselves stay the texts of the translation.
  EXPECT_EQ(Hint(form->SpeedButtonUpdateDevice), "Firmware update");
}

// Tab goes round the window's controls: from the log to the two buttons, in the toolbar's order, and back,
// without writing into the log. A click leaves the focus where it is.
TEST_F(Keyboard, TabReachesBothButtonsAndComesBackToTheLog) {
  std::vector<std::string> visited;
  for (int step = 0; step < 6; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (focus == form->Memo) {
      break;
    }
    visited.push_back(focus->objectName().toStdString());
  }
  EXPECT_EQ(form->Memo->toPlainText(), "");
  ASSERT_EQ(QApplication::focusWidget(), form->Memo);
  const auto update = std::find(visited.begin(), visited.end(), "SpeedButtonUpdateDevice");
  ASSERT_NE(update, visited.end()) << testing::PrintToString(visited);
  ASSERT_NE(update + 1, visited.end());
  EXPECT_EQ(*(update + 1), "SpeedButtonReset");

  // The focus shows: a focused button looks otherwise than the same button without it.
  form->SpeedButtonUpdateDevice->setFocus();
  const QImage focused = form->SpeedButtonUpdateDevice->grab().toImage();
  form->Memo->setFocus();
  EXPECT_NE(form->SpeedButtonUpdateDevice->grab().toImage(), focused);

  form->SpeedButtonUpdateDevice->setFocus();
  QTest::keyClick(form->SpeedButtonUpdateDevice, Qt::Key_Space);
  QTest::qWait(50);
  EXPECT_EQ(updates, 1);

  form->Memo->setFocus();
  QTest::mouseClick(form->SpeedButtonReset, Qt::LeftButton);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(QApplication::focusWidget(), form->Memo);
}

struct PopupCase {
  const char* name;
  QKeySequence keys;
};

// Shift+F10 and the Menu key open the popup menu below the strip, nothing chosen in it and no submenu open;
// Down, Right, Down and Enter then switch the language.
TEST_F(Keyboard, PopupMenuOpensFromTheKeyboardAndSwitchesTheLanguage) {
  for (const PopupCase& c : {PopupCase{"Shift+F10", QKeySequence(Qt::SHIFT | Qt::Key_F10)},
                             PopupCase{"Menu", QKeySequence(Qt::Key_Menu)}}) {
    SCOPED_TRACE(c.name);
    form->SetLanguage(0);
    Press(c.keys);
    ASSERT_TRUE(form->PopupMenu->isVisible());
    EXPECT_EQ(form->PopupMenu->pos(), form->PanelMenu->mapToGlobal(QPoint(0, form->PanelMenu->height())));
    EXPECT_EQ(form->PopupMenu->activeAction(), nullptr);
    QMenu* languages = form->MenuItemLanguagex->menu();
    EXPECT_FALSE(languages->isVisible());
    QTest::keyClick(form->PopupMenu, Qt::Key_Down);
    EXPECT_EQ(form->PopupMenu->activeAction(), form->MenuItemLanguagex);
    QTest::keyClick(form->PopupMenu, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return languages->isVisible(); }));
    // The languages open on their first item.
    EXPECT_EQ(languages->activeAction(), form->MenuItemLanguageRussianx);
    QTest::keyClick(languages, Qt::Key_Down);
    EXPECT_EQ(languages->activeAction(), form->MenuItemLanguageEnglishx);
    QTest::keyClick(languages, Qt::Key_Return);
    EXPECT_EQ(LanguageIndex(), 1);
    EXPECT_FALSE(form->PopupMenu->isVisible());
  }
}

// With the debug items shown, the menu from the keyboard reaches them first.
class KeyboardWithDebug : public Keyboard {
 protected:
  void BeforeWindow() override {
    QFile settings(QString::fromStdString(settingsPath));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[MainSettings]\nDebug=1\n");
  }
};

TEST_F(KeyboardWithDebug, PopupMenuReachesTheDebugItems) {
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  ASSERT_TRUE(form->PopupMenu->isVisible());
  QTest::keyClick(form->PopupMenu, Qt::Key_Down);
  EXPECT_EQ(form->PopupMenu->activeAction(), form->MenuItemDebug);
  QTest::keyClick(form->PopupMenu, Qt::Key_Down);
  EXPECT_EQ(form->PopupMenu->activeAction(), form->MenuItemLog);
  QTest::keyClick(form->PopupMenu, Qt::Key_Return);
  EXPECT_TRUE(form->MenuItemLog->isChecked());
}

TEST_F(Keyboard, CtrlTabTurnsThePagesFromTheLog) {
  auto* second = new QWidget;
  form->PageControlMain->addTab(second, "second");
  form->Memo->setFocus();
  Press(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  EXPECT_EQ(form->PageControlMain->currentWidget(), second);
  Press(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  EXPECT_EQ(form->PageControlMain->currentWidget(), static_cast<QWidget*>(form->TabSheetMonitoring));
  Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
  EXPECT_EQ(form->PageControlMain->currentWidget(), second);
  EXPECT_EQ(form->Memo->toPlainText(), "");
}

struct BoxKeyCase {
  const char* name;
  int kind;
  Qt::Key key;
  int answer;
};

// Enter takes a box's default button and Escape its way out, as in any of the system's boxes.
TEST_F(Keyboard, BoxesAnswerEnterAndEscape) {
  const BoxKeyCase cases[] = {
      {"question, Enter", kBoxWarning, Qt::Key_Return, 6},
      {"question, Escape", kBoxWarning, Qt::Key_Escape, 7},
      {"error, Enter", kBoxError, Qt::Key_Return, 1},
      {"error, Escape", kBoxError, Qt::Key_Escape, 1},
  };
  for (const BoxKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool closedByTheKey = false;
    BoxAnswerer answerer([&](QMessageBox& box) {
      QTest::keyClick(&box, c.key);
      closedByTheKey = !box.isVisible();
    });
    EXPECT_EQ(MessageBoxFmt(*form, c.kind, "%s", "Continue?"), c.answer);
    EXPECT_TRUE(answerer.Answered());
    EXPECT_TRUE(closedByTheKey);
  }
}

}  // namespace
