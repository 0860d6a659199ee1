#include "app/ProgressAndNotices.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdarg>

#include "app/MainForm.h"
#include "lang/TextFormat.h"
#include "lang/form/FormWidgets.h"

namespace {

ProgressState state;

// The strip reaches to this many pixels short of the toolbar's right edge while the gauge runs.
constexpr int kStripRightGap = 5;

// The gauge's position: the sum stepped so far, kept between 0 and the maximum.
int GaugePosition() {
  return state.maximum > 0 ? std::clamp(state.progressSum, 0, state.maximum) : 0;
}

void ShowGaugePosition() {
  // A range of 0 to 0 would turn the bar into a busy indicator; an empty operation shows 0 % instead.
  QProgressBar* gauge = MainForm->CGaugeProgressProcent;
  if (state.maximum > 0) {
    gauge->setRange(0, state.maximum);
    gauge->setValue(GaugePosition());
  } else {
    gauge->setRange(0, 1);
    gauge->setValue(0);
  }
}

}  // namespace

ProgressState& Progress() {
  return state;
}

void ResetProgressState() {
  state = ProgressState{};
}

void ProgressStart(int total, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  ProgressStartText(total, text);
}

void ProgressStartText(int total, const std::string& statusText) {
  state.savedStatusText = CutUtf8(statusText, kMaxFormattedText);
  MainForm->SetStatusText(state.savedStatusText);
  state.maximum = total;
  state.progressSum = 0;
  ShowGaugePosition();

  Panel* strip = MainForm->PanelMenu;
  const int width = MainForm->MainToolBar->width() - strip->x() - kStripRightGap;
  strip->resize(width, strip->height());
  MainForm->CGaugeProgressProcent->resize(width, MainForm->CGaugeProgressProcent->height());
  MainForm->CGaugeProgressProcent->setVisible(true);
  // Draw the gauge and the status text before the operation goes on.
  QCoreApplication::processEvents();
}

void ProgressStep(int amount) {
  if (GaugePosition() >= state.maximum) {
    return;
  }
  QProgressBar* gauge = MainForm->CGaugeProgressProcent;
  if (gauge->isHidden()) {
    // A poll hid the gauge and wrote its own status text in the meantime.
    MainForm->SetStatusText(state.savedStatusText);
    gauge->setVisible(true);
  }
  // The sum wraps like the 32-bit counter it is, instead of overflowing.
  state.progressSum =
      static_cast<int>(static_cast<unsigned>(state.progressSum) + static_cast<unsigned>(amount));
  ShowGaugePosition();
  QCoreApplication::processEvents();
}

void ProgressHide() {
  if (!MainForm->CGaugeProgressProcent->isHidden()) {
    MainForm->CGaugeProgressProcent->setVisible(false);
  }
}

void ShowNotice(int clearAfter, int blinkInterval, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  ShowNoticeText(clearAfter, blinkInterval, text);
}

void ShowNoticeText(int clearAfter, int blinkInterval, const std::string& text) {
  ScheduleOnce(nullptr, 0);
  MainForm->PanelMenu->setVisible(true);
  MainForm->PanelMenu->setText(QString::fromUtf8(CutUtf8(text, kMaxFormattedText)));
  if (clearAfter != 0) {
    ScheduleOnce(&ClearNotice, clearAfter);
  }
  if (blinkInterval > 0) {
    MainForm->TimerFlash->setInterval(blinkInterval);
    MainForm->TimerFlash->start();
  } else {
    MainForm->TimerFlash->stop();
    MainForm->PanelMenu->setVisible(true);
  }
}

void ClearNotice() {
  MainForm->TimerFlash->stop();
  ScheduleOnce(nullptr, 0);
  MainForm->PanelMenu->setVisible(true);
  MainForm->PanelMenu->clear();
}

void ScheduleOnce(void (*callback)(), int interval) {
  if (callback != nullptr && interval > 0) {
    state.armedCallback = callback;
    MainForm->UniversalTimer->setInterval(interval);
    MainForm->UniversalTimer->start();
  } else {
    MainForm->UniversalTimer->stop();
  }
}

void UniversalTimerTimer() {
  if (state.armedCallback != nullptr) {
    state.armedCallback();
  }
}

void TimerFlashTimer() {
  Panel* strip = MainForm->PanelMenu;
  strip->setVisible(strip->isHidden());
}
