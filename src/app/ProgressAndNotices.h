#pragma once

#include <string>

#include "lang/TextFormat.h"

// The toolbar strip PanelMenu: a progress gauge during a long operation, a notice at other times.
struct ProgressState {
  std::string
      savedStatusText;  // the text of the last ProgressStart, restored when a step finds the gauge hidden
  int progressSum = 0;  // the amounts stepped since the last ProgressStart
  int maximum = 0;      // the total of the last ProgressStart
  void (*armedCallback)() = nullptr;  // what UniversalTimer calls
};
ProgressState& Progress();
void ResetProgressState();

// Shows the gauge for `total` units with a status text. A total of 0 or less shows 0 % and takes no steps.
void ProgressStart(int total, const char* format, ...) VELT4ON_PRINTF(2, 3);
void ProgressStartText(int total, const std::string& statusText);
// Advances the gauge; once it has reached its maximum a step does nothing at all.
void ProgressStep(int amount);
void ProgressHide();

// A notice in PanelMenu's caption, cleared after `clearAfter` ms (0: never), blinking with a period of
// `blinkInterval` ms (0: steady). A later notice replaces an earlier one and cancels its pending clear.
void ShowNotice(int clearAfter, int blinkInterval, const char* format, ...) VELT4ON_PRINTF(3, 4);
void ShowNoticeText(int clearAfter, int blinkInterval, const std::string& text);
void ClearNotice();

// Arms UniversalTimer to call `callback` every `interval` ms until disarmed; without a callback or with an
// interval of 0 or less it disarms the timer and keeps the slot as it was.
void ScheduleOnce(void (*callback)(), int interval);

// The handlers of UniversalTimer and TimerFlash.
void UniversalTimerTimer();
void TimerFlashTimer();
