/*
 * Compares the main window, as the fixture has just built it, with literal expected values for
 * names, classes, geometry, flags, texts, menus and timers. Components are reached in two ways, by
 * findChild() on the object name and through the pointers the form keeps, so a renamed object, a
 * changed parent or a reordered menu fails a test here. Apart from one test that pops up a menu,
 * the tests only read state.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/Hints.h"

namespace {

using MainFormComposition = WindowTest;

// The log's banners and columns line up only if every character, Cyrillic included, has the same width.
bool EveryCharacterHasTheSameWidth(const QFont& font) {
  const QFontMetrics metrics(font);
  // The advance is the distance to the next character, so the blank can be measured like the rest.
  // In a proportional font "i" takes less room than "W", and one differing width is enough to
  // answer no.
  const int width = metrics.horizontalAdvance(QLatin1Char('W'));
  for (const QString& character : {QString("i"), QString("*"), QString("Ж"), QString(" ")}) {
    if (metrics.horizontalAdvance(character) != width) {
      return false;
    }
  }
  return true;
}

// One expected widget. The geometry is what QWidget::geometry() returns, so it is relative to the
// widget's parent and not to the window.
struct Placed {
  const char* name;
  const char* className;
  QRect geometry;
};

TEST_F(MainFormComposition, ComponentsHaveTheirNamesClassesPlacesAndSizes) {
  EXPECT_EQ(MainForm, form.get());
  EXPECT_EQ(form->objectName(), "MainForm");
  // The places fit together without gaps. From SpeedButtonUpdateDevice to PanelMenu each item
  // starts where the one before it ends (0, 23, 46, 51, 74), and the heights 29 + 393 + 19 add up
  // to the window's 441. A change to one size therefore moves its neighbours' rows too.
  const Placed placed[] = {
      {"MainToolBar", "QToolBar", {0, 0, 604, 29}},
      {"SpeedButtonUpdateDevice", "QToolButton", {0, 2, 23, 22}},
      {"SpeedButtonReset", "QToolButton", {23, 2, 23, 22}},
      {"Bevel1", "QFrame", {46, 2, 5, 22}},
      {"SpeedButtonLanguageMakerx", "QToolButton", {51, 2, 23, 22}},
      {"PanelMenu", "Panel", {74, 2, 412, 22}},
      {"CGaugeProgressProcent", "QProgressBar", {0, 0, 413, 22}},
      {"MainPanel", "Panel", {0, 29, 604, 393}},
      {"StatusBar", "QStatusBar", {0, 422, 604, 19}},
  };
  for (const Placed& expected : placed) {
    SCOPED_TRACE(expected.name);
    auto* widget = form->findChild<QWidget*>(expected.name);
    ASSERT_NE(widget, nullptr);
    // className() names the nearest class that has Q_OBJECT, so Panel and TabSheet need that
    // macro: without it the name of their base class would come back.
    EXPECT_STREQ(widget->metaObject()->className(), expected.className);
    EXPECT_EQ(widget->geometry(), expected.geometry);
  }
  // Actions are not widgets and have no geometry, so this list is searched as plain QObject and
  // checked for name and class alone.
  const std::pair<const char*, const char*> unplaced[] = {
      {"PageControlMain", "QTabWidget"},
      {"TabSheetMonitoring", "TabSheet"},
      {"Memo", "QPlainTextEdit"},
      {"PopupMenu", "QMenu"},
      {"PopupMenuKeys", "QMenu"},
      {"MenuItemDebug", "QAction"},
      {"MenuItemLog", "QAction"},
      {"MenuItemLanguagex", "QAction"},
      {"MenuItemLanguageRussianx", "QAction"},
      {"MenuItemLanguageEnglishx", "QAction"},
      {"DeleteKeyx", "QAction"},
  };
  for (const auto& [name, className] : unplaced) {
    SCOPED_TRACE(name);
    QObject* component = form->findChild<QObject*>(name);
    ASSERT_NE(component, nullptr);
    EXPECT_STREQ(component->metaObject()->className(), className);
  }
}

TEST_F(MainFormComposition, WindowHasAFixedClientAreaAndNoMaximiseButton) {
  EXPECT_EQ(form->size(), QSize(604, 441));
  // Equal minimum and maximum sizes are what keep the window from being resized; the flags below
  // only choose the title bar's buttons.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(MainFormComposition, ToolBarShowsTwoButtonsWithHintsAndKeepsTheRestHidden) {
  for (QToolButton* button : {form->SpeedButtonUpdateDevice, form->SpeedButtonReset}) {
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    EXPECT_TRUE(ShowHint(button));
    // isHidden() reads the widget's own hidden state and not whether it can be seen right now, so
    // a parent that is not shown does not change the answer.
    EXPECT_FALSE(button->isHidden());
  }
  EXPECT_EQ(Hint(form->SpeedButtonUpdateDevice), "Обновление ПО устройства");
  EXPECT_EQ(Hint(form->SpeedButtonReset), "Сброс устройства");
  EXPECT_EQ(form->SpeedButtonLanguageMakerx->text(), "L");
  EXPECT_TRUE(form->SpeedButtonLanguageMakerx->isHidden());
  EXPECT_FALSE(ShowHint(form->MainToolBar));
  EXPECT_EQ(form->PanelMenu->cursor().shape(), Qt::WhatsThisCursor);
  EXPECT_EQ(form->PanelMenu->text(), "");
  EXPECT_TRUE(form->CGaugeProgressProcent->isHidden());
  // The gauge rests at 100 while hidden, so showing it without setting a value first would display
  // a full bar.
  EXPECT_EQ(form->CGaugeProgressProcent->value(), 100);
  EXPECT_TRUE(EveryCharacterHasTheSameWidth(form->MainToolBar->font()));
}

TEST_F(MainFormComposition, LogPaneIsAnEmptyEditableFixedPitchPaneWithBothScrollBars) {
  EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
  EXPECT_FALSE(form->Memo->isReadOnly());
  EXPECT_TRUE(EveryCharacterHasTheSameWidth(form->Memo->font()));
  EXPECT_EQ(form->Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form->Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Wrapped lines leave the horizontal scroll bar nothing to scroll to, yet the policy above keeps
  // it in sight.
  EXPECT_EQ(form->Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form->PageControlMain->count(), 1);
  EXPECT_EQ(form->PageControlMain->currentWidget(), form->TabSheetMonitoring);
  EXPECT_EQ(form->PageControlMain->tabText(0), "Мониторинг");
  EXPECT_EQ(form->StatusBar->findChildren<QLabel*>().size(), 1);
}

TEST_F(MainFormComposition, PopupMenuHoldsItsItemsInOrder) {
  // actions() returns the items in the order the menu shows them, so the indexes below pin that
  // order. The size is asserted first because indexing a shorter list would run past its end.
  const QList<QAction*> items = form->PopupMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], form->MenuItemDebug);
  EXPECT_EQ(items[1], form->MenuItemLog);
  EXPECT_EQ(items[2], form->MenuItemLanguagex);
  EXPECT_EQ(form->MenuItemDebug->text(), "Отладка");
  EXPECT_EQ(form->MenuItemLog->text(), "Лог обмена");
  EXPECT_EQ(form->MenuItemLanguagex->text(), "Язык/Language");
  EXPECT_TRUE(form->MenuItemDebug->isCheckable());
  EXPECT_TRUE(form->MenuItemLog->isCheckable());

  ASSERT_NE(form->MenuItemLanguagex->menu(), nullptr);
  const QList<QAction*> languages = form->MenuItemLanguagex->menu()->actions();
  ASSERT_EQ(languages.size(), 2);
  EXPECT_EQ(languages[0], form->MenuItemLanguageRussianx);
  EXPECT_EQ(languages[1], form->MenuItemLanguageEnglishx);
  EXPECT_EQ(form->MenuItemLanguageRussianx->text(), "Русский");
  EXPECT_EQ(form->MenuItemLanguageEnglishx->text(), "English");

  ASSERT_EQ(form->PopupMenuKeys->actions().size(), 1);
  EXPECT_EQ(form->PopupMenuKeys->actions()[0], form->DeleteKeyx);
  EXPECT_TRUE(form->DeleteKeyx->text().isEmpty());
  EXPECT_FALSE(form->DeleteKeyx->icon().isNull());
}

TEST_F(MainFormComposition, RightClickOnTheStripPopsUpTheMenu) {
  const QPoint inside(10, 10);
  QContextMenuEvent click(QContextMenuEvent::Mouse, inside, form->PanelMenu->mapToGlobal(inside));
  // sendEvent() returns only after the handler has run, so the menu can be checked at once. This
  // relies on the handler opening the menu without blocking: with QMenu::exec() the call would not
  // come back until the menu was closed.
  QApplication::sendEvent(form->PanelMenu, &click);
  EXPECT_TRUE(form->PopupMenu->isVisible());
  form->PopupMenu->close();
}

TEST_F(MainFormComposition, TimersHaveTheirIntervalsAndStartStates) {
  struct TimerState {
    QTimer* timer;
    const char* name;
    int interval;
    bool running;
  };
  // Intervals are in milliseconds. Only the 200 ms timer is expected to run after creation; the
  // other four wait until something starts them.
  const TimerState timers[] = {
      {form->TimerQORNOVRATOUCHTest, "TimerQORNOVRATOUCHTest", 200, true},
      {form->TimerOnShow, "TimerOnShow", 1, false},
      {form->UniversalTimer, "UniversalTimer", 100, false},
      {form->TimerFlash, "TimerFlash", 1000, false},
      {form->TimerCommon, "TimerCommon", 100, false},
  };
  for (const TimerState& expected : timers) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(expected.timer->objectName(), expected.name);
    EXPECT_EQ(expected.timer->interval(), expected.interval);
    // The poll timer is the one FormCreate switches on; the fixture stops it again after looking.
    const bool running =
        expected.timer == form->TimerQORNOVRATOUCHTest ? pollRunningAfterCreate : expected.timer->isActive();
    EXPECT_EQ(running, expected.running);
  }
  // The timer without a handler keeps the form's enabled flag, but never wakes the program.
  EXPECT_TRUE(form->TimerCommon->property("enabled").toBool());
}

}  // namespace
