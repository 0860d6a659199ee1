#include "app/WindowLinkHooks.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <climits>

void WaitForEvents(std::uint32_t maxMilliseconds) {
  // The deadline is itself an event, so the blocking wait below ends by then at the latest.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.start(static_cast<int>(std::min<std::uint32_t>(maxMilliseconds, INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

LinkHooks WindowLinkHooks() {
  LinkHooks hooks;
  hooks.processEvents = [](bool deferUserInput) {
    QCoreApplication::processEvents(deferUserInput ? QEventLoop::ExcludeUserInputEvents
                                                   : QEventLoop::AllEvents);
  };
  hooks.waitForEvents = &WaitForEvents;
  hooks.tickCount = &SteadyTickCount;
  return hooks;
}
