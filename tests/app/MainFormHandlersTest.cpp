#include <QAction>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include "WindowFixture.h"
#include "link/LinkHooks.h"
#include "link/LinkResult.h"
#include "sim/SimTransport.h"

namespace {

using MainFormHandlers = WindowTest;

bool BothEnabled(const TMainForm& window) {
  EXPECT_EQ(window.SpeedButtonUpdateDevice->isEnabled(), window.SpeedButtonReset->isEnabled());
  return window.SpeedButtonUpdateDevice->isEnabled();
}

TEST_F(MainFormHandlers, ButtonsStartDisabledAndAreEnabledOnlyWhenIdleAndConnected) {
  EXPECT_FALSE(BothEnabled(*form));
  struct Case {
    bool busy;
    bool connected;
    bool enabled;
  };
  for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, true, false},
                       Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "busy " << c.busy << ", connected " << c.connected);
    form->Monitor().SetDeviceConnected(c.connected);
    form->UpdateButtons(c.busy);
    EXPECT_EQ(BothEnabled(*form), c.enabled);
  }
}

TEST_F(MainFormHandlers, ToolbarProcedureRunsWithBothButtonsDisabled) {
  form->Monitor().SetDeviceConnected(true);
  form->UpdateButtons(false);
  int runs = 0;
  form->UpdateProcedure = [&] {
    ++runs;
    EXPECT_FALSE(BothEnabled(*form));
  };
  form->SpeedButtonUpdateDevice->click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(BothEnabled(*form));

  // A controller lost during the command leaves the buttons disabled.
  form->ResetProcedure = [&] {
    ++runs;
    form->Monitor().SetDeviceConnected(false);
  };
  form->SpeedButtonReset->click();
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(BothEnabled(*form));
}

TEST_F(MainFormHandlers, NoSecondProcedureStartsWhileOneRuns) {
  int resets = 0;
  form->ResetProcedure = [&] { ++resets; };
  form->UpdateProcedure = [&] {
    // The monitor sees the controller come back (as after the hand-over to the loader) and re-evaluates.
    form->Monitor().SetDeviceConnected(true);
    form->UpdateButtons(false);
    EXPECT_FALSE(BothEnabled(*form));
    // A click that reaches the window anyway starts nothing.
    form->SpeedButtonResetClick();
    form->SpeedButtonUpdateDeviceClick();
  };
  form->SpeedButtonUpdateDeviceClick();
  EXPECT_EQ(resets, 0);
  EXPECT_FALSE(form->ToolbarProcedureRunning());
  EXPECT_TRUE(BothEnabled(*form));
  form->SpeedButtonResetClick();
  EXPECT_EQ(resets, 1);
}

// An update or a reset keeps the controller from the first exchange to its end: no other program of ours
// gets a report in between, and the claim is let go once, when the procedure ends.
TEST_F(MainFormHandlers, EachToolbarProcedureHoldsTheControllerToItsEnd) {
  transport.AddDevice({.path = "sim-0"}, EmulatedController(ControllerConfig{}, &SteadyTickCount));
  ControllerLink& link = form->Link();
  const auto exchanges = [&link] {
    for (int exchange = 0; exchange < 3; ++exchange) {
      DeviceInfo info;
      int received = 0;
      EXPECT_EQ(link.ReadCommand(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received),
                LinkOk);
      EXPECT_TRUE(link.DeviceClaimed());
    }
  };
  form->UpdateProcedure = exchanges;
  form->ResetProcedure = exchanges;
  for (QToolButton* button : {form->SpeedButtonUpdateDevice, form->SpeedButtonReset}) {
    SCOPED_TRACE(button->objectName().toStdString());
    form->Monitor().SetDeviceConnected(true);
    form->UpdateButtons(false);
    const int letGo = transport.claimsLetGo;
    button->click();
    EXPECT_EQ(transport.claimsLetGo, letGo + 1);
    EXPECT_FALSE(link.DeviceClaimed());
  }
  EXPECT_EQ(transport.claimsTaken, 2);
  EXPECT_EQ(transport.unclaimedReports, 0);
}

TEST_F(MainFormHandlers, DebugItemsFollowTheDebugTick) {
  EXPECT_FALSE(form->MenuItemDebug->isVisible());
  EXPECT_FALSE(form->MenuItemLog->isVisible());
  form->MenuItemDebug->setChecked(true);
  form->ShowDebugItems(true);
  EXPECT_TRUE(form->MenuItemDebug->isVisible());
  EXPECT_TRUE(form->MenuItemLog->isVisible());

  // Choosing the ticked item unticks it and hides both; the log item keeps its tick.
  form->MenuItemLog->setChecked(true);
  form->MenuItemDebug->trigger();
  EXPECT_FALSE(form->MenuItemDebug->isChecked());
  EXPECT_FALSE(form->MenuItemDebug->isVisible());
  EXPECT_FALSE(form->MenuItemLog->isVisible());
  EXPECT_TRUE(form->MenuItemLog->isChecked());
}

TEST_F(MainFormHandlers, LogLinesAppendAndADoubleClickEmptiesTheLog) {
  form->LogLine("first");
  LogLine(*form, "second %d", 2);
  form->LogLine(std::string(1500, 'x'));
  const QStringList lines = form->Memo->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], "second 2");
  EXPECT_EQ(lines[2].size(), 999);

  QTest::mouseDClick(form->Memo->viewport(), Qt::LeftButton);
  EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
}

// The message that names the rule to install can be wider than the log pane (in English it is with the
// fonts here, in Russian with others): it wraps at the pane's edge, so all of it is in sight and nothing is
// left to scroll sideways to.
TEST_F(MainFormHandlers, ALineWiderThanTheLogPaneWrapsAtItsEdge) {
  int wider = 0;
  for (const int language : {0, 1}) {
    SetLanguageIndex(language);
    const std::string message = ResultText(LinkNoPermission);
    SCOPED_TRACE(message);
    form->Memo->clear();
    form->LogLine(message);
    QCoreApplication::processEvents();

    const int paneWidth = form->Memo->viewport()->width();
    EXPECT_EQ(form->Memo->horizontalScrollBar()->maximum(), 0);
    const QTextBlock line = form->Memo->document()->firstBlock();
    EXPECT_EQ(line.text().toStdString(), message);
    ASSERT_NE(line.layout(), nullptr);
    for (int row = 0; row < line.layout()->lineCount(); ++row) {
      EXPECT_LE(line.layout()->lineAt(row).naturalTextWidth(), paneWidth) << "row " << row;
    }
    if (QFontMetrics(form->Memo->font()).horizontalAdvance(QString::fromStdString(message)) > paneWidth) {
      ++wider;
      EXPECT_GT(line.layout()->lineCount(), 1);
    }
  }
  EXPECT_GT(wider, 0) << "neither message is wider than the pane: nothing was wrapped";
}

TEST_F(MainFormHandlers, ClosingStopsThePollAndClosesTheWindow) {
  form->TimerQORNOVRATOUCHTest->start();
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
}

}  // namespace
