#pragma once

#include <functional>
#include <string>

class Panel;
class QProgressBar;
class QTimer;

// What the strip needs from the window around it.
struct ProgressStripHost {
  std::function<void(const std::string&)> setStatusText;  // the operation's text in the status bar
  std::function<int()> toolBarWidth;                      // the strip stretches to the toolbar's right edge
  std::function<void()> processEvents;                    // lets the gauge and the status text be drawn
};

// The toolbar strip PanelMenu: a progress gauge during a long operation, a notice at other times. It works
// the strip, its gauge CGaugeProgressProcent and the timers UniversalTimer (the one-shot schedule) and
// TimerFlash (the blinking), which the window creates and keeps, and whose timeouts it passes on to
// UniversalTimerTimer and TimerFlashTimer.
class ProgressStrip {
 public:
  ProgressStrip(Panel& strip, QProgressBar& gauge, QTimer& universalTimer, QTimer& flashTimer,
                ProgressStripHost host);

  // Shows the gauge for `total` units with a status text. A total of 0 or less shows 0 % and takes no steps.
  void ProgressStart(int total, const std::string& statusText);
  // Advances the gauge; once it has reached its maximum a step does nothing at all.
  void ProgressStep(int amount);
  void ProgressHide();
  // The amounts stepped since the last ProgressStart; unlike the gauge it may pass the total.
  int ProgressSum() const { return progressSum_; }

  // A notice in the strip's caption, cleared after `clearAfterMs` (0: never), blinking with a period of
  // `blinkIntervalMs` (0: steady). A later notice replaces an earlier one and cancels its pending clear.
  void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text);
  void ClearNotice();
  // The strip's name for screen readers, in the current language: the notice while one shows, so that a new
  // notice is announced as it appears, else what the strip is.
  void NameForScreenReaders();

  // Arms UniversalTimer to call `callback` every `intervalMs` until disarmed; without a callback or with an
  // interval of 0 or less it disarms the timer and keeps the armed callback as it was.
  void ScheduleOnce(std::function<void()> callback, int intervalMs);

  void UniversalTimerTimer();
  void TimerFlashTimer();

 private:
  int GaugePosition() const;
  void ShowGaugePosition();

  Panel& strip_;
  QProgressBar& gauge_;
  QTimer& universalTimer_;
  QTimer& flashTimer_;
  ProgressStripHost host_;

  // The text of the last ProgressStart, restored when a step finds the gauge hidden.
  std::string savedStatusText_;
  int progressSum_ = 0;
  int maximum_ = 0;  // the total of the last ProgressStart
  std::function<void()> armedCallback_;
};
