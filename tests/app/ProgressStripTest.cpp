#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <climits>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/ProgressStrip.h"

namespace {

// The window's own strip, so that the window's timers and status bar take part.
class ProgressStripTest : public WindowTest {
 protected:
  ProgressStrip& Strip() { return form->Progress(); }
};
using ProgressGauge = ProgressStripTest;
using Notices = ProgressStripTest;

TEST_F(ProgressGauge, StartShowsTheGaugeOverTheStretchedStripWithItsStatusText) {
  // Through the window, as the update starts it.
  form->TransferStarted(100, "Firmware update 1");
  QProgressBar* gauge = form->CGaugeProgressProcent;
  EXPECT_FALSE(gauge->isHidden());
  EXPECT_EQ(form->StatusText(), "Firmware update 1");
  EXPECT_EQ(gauge->value(), 0);
  EXPECT_EQ(gauge->maximum(), 100);
  EXPECT_EQ(form->PanelMenu->width(), 604 - 74 - 5);
  EXPECT_EQ(gauge->width(), form->PanelMenu->width());
}

TEST_F(ProgressGauge, StepsAddUpToTheTotalAndThenChangeNothing) {
  Strip().ProgressStart(100, "Firmware update");
  QProgressBar* gauge = form->CGaugeProgressProcent;
  const std::pair<int, int> steps[] = {{32, 32}, {64, 64}, {96, 96}, {128, 100}};
  for (const auto& [sum, shown] : steps) {
    Strip().ProgressStep(32);
    EXPECT_EQ(Strip().ProgressSum(), sum);
    EXPECT_EQ(gauge->value(), shown);
  }
  EXPECT_EQ(gauge->text(), "100%");

  // A step at the maximum returns at once: no sum, no events handled.
  bool handled = false;
  QObject receiver;  // takes the pending call with it when the test ends
  QTimer::singleShot(0, &receiver, [&] { handled = true; });
  Strip().ProgressStep(32);
  EXPECT_EQ(Strip().ProgressSum(), 128);
  EXPECT_FALSE(handled);
}

TEST_F(ProgressGauge, AStepRestoresAGaugeThatAPollHid) {
  Strip().ProgressStart(100, "Firmware update");
  Strip().ProgressStep(10);
  // What the monitor's poll does between two steps.
  form->TransferOver();
  form->SetStatusText("Controller \"X\" is connected");
  EXPECT_TRUE(form->CGaugeProgressProcent->isHidden());

  Strip().ProgressStep(10);
  EXPECT_FALSE(form->CGaugeProgressProcent->isHidden());
  EXPECT_EQ(form->StatusText(), "Firmware update");
  EXPECT_EQ(form->CGaugeProgressProcent->value(), 20);

  // Hiding leaves everything else as it was; hiding a hidden gauge does nothing.
  Strip().ProgressHide();
  Strip().ProgressHide();
  EXPECT_TRUE(form->CGaugeProgressProcent->isHidden());
  EXPECT_EQ(form->StatusText(), "Firmware update");
  EXPECT_EQ(Strip().ProgressSum(), 20);
}

TEST_F(ProgressGauge, TheSumWrapsInsteadOfOverflowing) {
  Strip().ProgressStart(100, "Firmware update");
  Strip().ProgressStep(50);
  Strip().ProgressStep(INT_MAX);
  EXPECT_EQ(Strip().ProgressSum(), INT_MIN + 49);
  // A negative sum shows as the gauge's minimum, and the steps go on from there.
  EXPECT_EQ(form->CGaugeProgressProcent->value(), 0);
  Strip().ProgressStep(INT_MAX);
  EXPECT_EQ(Strip().ProgressSum(), 48);
  EXPECT_EQ(form->CGaugeProgressProcent->value(), 48);
}

TEST_F(ProgressGauge, AnEmptyOrNegativeTotalShowsZeroPercentAndTakesNoSteps) {
  for (const int total : {0, -5}) {
    SCOPED_TRACE(total);
    Strip().ProgressStart(total, "Firmware update");
    QProgressBar* gauge = form->CGaugeProgressProcent;
    Strip().ProgressStep(32);
    EXPECT_EQ(Strip().ProgressSum(), 0);
    // Not the busy indicator that an empty range would make of the bar.
    EXPECT_LT(gauge->minimum(), gauge->maximum());
    EXPECT_EQ(gauge->text(), "0%");
  }
}

TEST_F(Notices, ABlinkingNoticeBlinksAndClearsItselfAfterItsTime) {
  // Through the window, as the update shows it.
  form->ShowNotice(300, 20, "The device is updated to version 1.05");
  EXPECT_EQ(form->PanelMenu->text(), "The device is updated to version 1.05");
  EXPECT_TRUE(form->TimerFlash->isActive());
  EXPECT_EQ(form->TimerFlash->interval(), 20);
  EXPECT_TRUE(form->UniversalTimer->isActive());
  EXPECT_EQ(form->UniversalTimer->interval(), 300);

  EXPECT_TRUE(QTest::qWaitFor([&] { return form->PanelMenu->isHidden(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->PanelMenu->isHidden(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->PanelMenu->text().isEmpty(); }, 5000));
  EXPECT_FALSE(form->PanelMenu->isHidden());
  EXPECT_FALSE(form->TimerFlash->isActive());
  EXPECT_FALSE(form->UniversalTimer->isActive());
}

TEST_F(Notices, ALaterNoticeReplacesTheTextAndCancelsThePendingClear) {
  Strip().ShowNotice(50, 20, "first");
  Strip().ShowNotice(0, 0, "second");
  EXPECT_FALSE(form->UniversalTimer->isActive());
  EXPECT_FALSE(form->TimerFlash->isActive());
  QTest::qWait(150);
  EXPECT_EQ(form->PanelMenu->text(), "second");
  EXPECT_FALSE(form->PanelMenu->isHidden());
}

TEST_F(Notices, ClearingInTheHiddenPhaseShowsTheEmptyStripAgain) {
  Strip().ShowNotice(0, 20, "blinking");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->PanelMenu->isHidden(); }, 2000));
  Strip().ClearNotice();
  EXPECT_FALSE(form->PanelMenu->isHidden());
  EXPECT_TRUE(form->PanelMenu->text().isEmpty());
  EXPECT_FALSE(form->TimerFlash->isActive());
}

TEST_F(Notices, ScheduleOnceArmsOnlyWithACallbackAndAnInterval) {
  int calls = 0;
  Strip().ScheduleOnce([&] { ++calls; }, 10);
  // It calls again and again until disarmed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 2; }, 2000));

  int otherCalls = 0;
  Strip().ScheduleOnce([&] { ++otherCalls; }, 0);
  EXPECT_FALSE(form->UniversalTimer->isActive());
  // The first callback is still the armed one.
  const int callsBefore = calls;
  Strip().UniversalTimerTimer();
  EXPECT_EQ(calls, callsBefore + 1);
  EXPECT_EQ(otherCalls, 0);
  Strip().ScheduleOnce(nullptr, 10);
  EXPECT_FALSE(form->UniversalTimer->isActive());
}

}  // namespace
