/*
 * Connects the link's callbacks to the Qt event loop, the clock and the main window's log and
 * progress display.
 */
#include "app/WindowLinkHooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "app/MainForm.h"
#include "app/ProgressStrip.h"

void WaitForEvents(std::uint32_t maxMilliseconds) {
  // The deadline is itself an event, so the blocking wait below ends by then at the latest.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  // QTimer takes an int, so larger values are capped rather than turning negative.
  deadline.start(static_cast<int>(std::min<std::uint32_t>(maxMilliseconds, INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The lambdas hold `form` by reference, so it must outlive the returned hooks.
LinkHooks WindowLinkHooks(TMainForm& form) {
  LinkHooks hooks;
  hooks.processEvents = [](bool deferUserInput) {
    // Excluded user input stays queued for a later pass; it is not dropped.
    QCoreApplication::processEvents(deferUserInput ? QEventLoop::ExcludeUserInputEvents
                                                   : QEventLoop::AllEvents);
  };
  hooks.waitForEvents = &WaitForEvents;
  hooks.tickCount = &SteadyTickCount;
  hooks.logLine = [&form](const std::string& line) { form.LogLine(line); };
  hooks.exchangeLogEnabled = [&form] { return form.MenuItemLog->isChecked(); };
  hooks.progressStep = [&form](int amount) { form.Progress().ProgressStep(amount); };
  return hooks;
}
