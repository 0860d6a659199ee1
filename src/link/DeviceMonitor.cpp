/*
 * Polls one controller's identity and turns the outcome into log lines, status texts and calls on
 * the shell. A tick first checks the return watch's deadline, then either counts down the link's
 * PollHoldOff or goes on to PollDevice; PumpWatching can reach PollDevice without a tick. These
 * paths share state_, whose DeviceConnected decides whether a successful poll counts as a new
 * connection and which AwaitReturn clears before it waits. ExpectReturn arms a watch that a later
 * poll or the deadline settles with one log line.
 */
#include "link/DeviceMonitor.h"

#include <algorithm>
#include <string>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/CommandPacket.h"

namespace {

constexpr int kMaxDots = 10;

constexpr BilingualText kDisconnectBanner =
    BILINGUAL("********** Контроллер отключен **********", "******** Controller is disconnected **********");
constexpr BilingualText kConnectBanner =
    BILINGUAL("********** Контроллер подключен *********", "******** Controller is connected *************");
constexpr BilingualText kStatusFirstPoll =
    BILINGUAL("Контроллер \"%s\" подключен", "Controller \"%s\" is connected");
constexpr BilingualText kStatusLaterPoll =
    BILINGUAL("Контроллер \"%s\" подключен%s", "Controller \"%s\" is connected%s");
// With several controllers attached, the status says which one the window watches.
constexpr BilingualText kStatusSerial = BILINGUAL(", серийный номер %lu", ", serial number %lu");
constexpr BilingualText kNameLine = BILINGUAL("Контроллер        \"%s\"", "Controller          \"%s\"");
constexpr BilingualText kSerialLine = BILINGUAL("Серийный номер    %lu", "The serial number   %lu");
constexpr BilingualText kLoaderLine = BILINGUAL("Версия загрузчика %s", "Boot version        %s");
constexpr BilingualText kApplicationLine = BILINGUAL("Версия приложения %s", "Application version %s");
constexpr BilingualText kNoApplicationLine = BILINGUAL("Версия приложения (Приложение не загружено)",
                                                       "Application version (application is not loaded)");

constexpr BilingualText kRunningVersion =
    BILINGUAL("Контроллер запущен с версией %s", "The controller is running version %s");
constexpr BilingualText kRunningOtherVersion =
    BILINGUAL("Контроллер запущен с версией %s, а не %s", "The controller is running version %s, not %s");
constexpr BilingualText kStayedInLoader =
    BILINGUAL("Контроллер работает в загрузчике: приложение не запущено",
              "The controller is in its loader: the application did not start");
constexpr BilingualText kNotBack =
    BILINGUAL("Контроллер не вернулся за %u с", "The controller did not come back within %u s");

// What one poll says about a controller the watch waits for.
void WatchPoll(LinkShell& shell, ReturnWatch& watch, LinkResult result, const DeviceInfo& info) {
  if (!watch.armed) {
    return;
  }
  // Any failed poll counts as a departure, LinkInUse included. Clearing inLoader makes a deadline
  // that passes now report the controller as not back rather than as in its loader.
  if (result != LinkOk) {
    watch.left = true;
    watch.inLoader = false;
    return;
  }
  if (info.RunsApplication()) {
    const std::uint16_t running = info.ApplicationVersion();
    if (running == watch.version) {
      LogLine(shell, SelectText(kRunningVersion), VersionText(running).c_str());
    } else {
      LogLine(shell, SelectText(kRunningOtherVersion), VersionText(running).c_str(),
              VersionText(watch.version).c_str());
    }
    watch.armed = false;
    return;
  }
  // Until a poll has missed the controller, this may be the loader it was in before restarting, so
  // the watch stays armed for a later poll or the deadline.
  watch.inLoader = true;
  // Back from a restart, and in its loader: it did not start the application.
  if (watch.left) {
    LogLine(shell, "%s", SelectText(kStayedInLoader));
    watch.armed = false;
  }
}

void WatchDeadline(LinkShell& shell, std::uint32_t now, ReturnWatch& watch) {
  // The unsigned difference survives a wrap of the tick count: since 0xFFFFFF00 and now 0x100 give
  // 512 ms.
  if (!watch.armed || now - watch.since < kReturnWatchMs) {
    return;
  }
  if (watch.inLoader) {
    LogLine(shell, "%s", SelectText(kStayedInLoader));
  } else {
    LogLine(shell, SelectText(kNotBack), static_cast<unsigned>(kReturnWatchMs / 1000));
  }
  watch.armed = false;
}

}  // namespace

DeviceMonitor::DeviceMonitor(ControllerLink& link) : link_(link), lastTick_(link.Host().TickCount()) {}

void DeviceMonitor::ExpectReturn(std::uint16_t version) {
  // Replaces any earlier watch, settled or not, and starts the ten seconds afresh.
  state_.Return = ReturnWatch{true, version, link_.Host().TickCount(), false, false};
}

void DeviceMonitor::SetPollTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  link_.Shell().PollingChanged(enabled);
}

void DeviceMonitor::TimerQORNOVRATOUCHTestTimer() {
  // Checked ahead of the hold-off, so that skipped polls do not delay the deadline's message.
  WatchDeadline(link_.Shell(), link_.Host().TickCount(), state_.Return);
  // A hold-off of 3 skips three ticks; the fourth one polls.
  if (link_.PollHoldOff != 0) {
    --link_.PollHoldOff;
    return;
  }
  link_.Shell().TransferOver();
  PollDevice();
}

// Must keep the same conditions as RunDueTick.
bool DeviceMonitor::TickDue() const {
  return timerEnabled_ && !ticking_ && !link_.LinkBusy &&
         link_.Host().TickCount() - lastTick_ >= kPollIntervalMs;
}

void DeviceMonitor::RunDueTick() {
  if (!timerEnabled_ || ticking_ || link_.LinkBusy) {
    return;
  }
  const std::uint32_t now = link_.Host().TickCount();
  if (now - lastTick_ < kPollIntervalMs) {
    return;
  }
  // Set to the present rather than advanced by 200, so a tick that comes 900 ms late runs once and
  // the missed ones are not made up.
  lastTick_ = now;
  ticking_ = true;
  TimerQORNOVRATOUCHTestTimer();
  ticking_ = false;
}

std::uint32_t DeviceMonitor::NextTickIn() const {
  if (!timerEnabled_) {
    return kPollIntervalMs;
  }
  const std::uint32_t since = link_.Host().TickCount() - lastTick_;
  return since >= kPollIntervalMs ? 0 : kPollIntervalMs - since;
}

bool DeviceMonitor::AwaitReturn(int waits, std::uint32_t stepMs) {
  state_.DeviceConnected = false;
  // Puts the first unprompted look a full kBusLookIntervalMs into the wait; the stamp then carries
  // over from one step to the next.
  lastBusLook_ = link_.Host().TickCount();
  for (int wait = 1; wait <= waits; ++wait) {
    if (wait < waits) {
      PumpWatching(stepMs);
    } else {
      // With waits = 5, four steps can end in success; the fifth is pumped in full and the result
      // is false even if the controller returns during it.
      link_.Host().PumpDelay(stepMs);
    }
    if (wait < waits && state_.DeviceConnected) {
      return true;
    }
  }
  return false;
}

void DeviceMonitor::PumpWatching(std::uint32_t milliseconds) {
  const LinkHost& host = link_.Host();
  if (link_.Hotplug() == nullptr) {
    host.PumpDelay(milliseconds);
    return;
  }
  const std::uint32_t start = host.TickCount();
  std::uint32_t elapsed = 0;
  while ((elapsed = host.TickCount() - start) < milliseconds) {
    const std::uint64_t before = link_.HotplugChanges();
    const std::uint32_t sinceLook = host.TickCount() - lastBusLook_;
    const std::uint32_t untilLook = sinceLook >= kBusLookIntervalMs ? 0 : kBusLookIntervalMs - sinceLook;
    // Pumps no further than the nearer of the wait's end and the next look: with 300 ms left and a
    // look due in 120, at most 120.
    host.PumpDelay(std::min(milliseconds - elapsed, untilLook),
                   [this, before] { return state_.DeviceConnected || link_.HotplugChanges() != before; });
    if (state_.DeviceConnected) {
      return;
    }
    const bool changed = link_.HotplugChanges() != before;
    const bool due = host.TickCount() - lastBusLook_ >= kBusLookIntervalMs;
    if (!changed && !due) {
      continue;
    }
    // Stamped before the LinkBusy check on purpose: otherwise the look would stay due, untilLook
    // would be 0, and the loop would spin on empty pumps until the transaction ended.
    lastBusLook_ = host.TickCount();
    // The controller may be back: the poll looks now instead of on the timer's next tick. Inside a
    // transaction (the link processes events after a failed receive) it waits for the tick as ever.
    if (link_.LinkBusy) {
      continue;
    }
    // While the change count stands still, OpenDevice can repeat its last answer without
    // enumerating, so a look that is due by time alone has to ask for a fresh one.
    if (!changed) {
      // Heard of or not: an event may have been lost.
      link_.LookAtTheBusAgain();
    }
    // Does what a tick does, but without consulting PollHoldOff.
    link_.Shell().TransferOver();
    PollDevice();
    if (state_.DeviceConnected) {
      return;
    }
  }
}

LinkResult DeviceMonitor::PollDevice() {
  LinkShell& shell = link_.Shell();
  // Off while the poll runs: the link may process events during ReadInfo, and a tick from there
  // would start a second poll inside this one.
  SetPollTimerEnabled(false);
  MonitorState& state = state_;
  const LinkResult result = link_.ReadInfo(state.MonitorInfo);
  // Another program holding the controller leaves it attached, but out of this one's reach until it lets go;
  // the next poll that reaches it announces it afresh, with what the other program may have changed.
  const bool held = result == LinkInUse;
  if (result != LinkOk) {
    shell.ControllerStatus(ResultText(result));
    // The unit watched has gone (held by another program, it is still there): the next one attached may be
    // another.
    if (!held) {
      // Leaves the binding in place while a UnitPin exists.
      link_.ReleaseUnit();
    }
    // Announces a loss once, since the flag is cleared here. After AwaitReturn has cleared it
    // beforehand, failed polls bring neither the banner nor ControllerLost.
    if (state.DeviceConnected) {
      if (!held) {
        LogLine(shell, "%s", SelectText(kDisconnectBanner));
      }
      state.DeviceConnected = false;
      shell.ControllerLost();
    }
    // The status bar repeats these on every poll; the log says each once for as long as it lasts.
    if ((result == LinkNoPermission || held) && state.ReportedFault != result) {
      LogLine(shell, "%s", ResultText(result).c_str());
    }
  } else if (!state.DeviceConnected) {
    state.DotCount = 0;
    shell.NewLog();
    LogLine(shell, "%s", SelectText(kConnectBanner));
    const std::string name = state.MonitorInfo.DisplayName();
    shell.ControllerStatus(FormatText(SelectText(kStatusFirstPoll), name.c_str()) + WatchedSerial());
    PrintDeviceInfo(shell, state.MonitorInfo);
    // One unit at a time: the monitor keeps to the one it has found until it leaves.
    if (!link_.BoundUnit()) {
      link_.BindUnit(link_.UnitOfHeldHandle(state.MonitorInfo));
    }
    state.DeviceConnected = true;
    shell.ControllerSeen();
  } else {
    // The row grows from one dot to ten, then drops to none on the eleventh poll.
    if (++state.DotCount > kMaxDots) {
      state.DotCount = 0;
    }
    const std::string dots(static_cast<std::size_t>(state.DotCount), '.');
    const std::string name = state.MonitorInfo.DisplayName();
    shell.ControllerStatus(FormatText(SelectText(kStatusLaterPoll), name.c_str(), dots.c_str()) +
                           WatchedSerial());
  }
  // Comes after the connection branch so that the watch's line follows NewLog and the identity
  // lines.
  WatchPoll(shell, state.Return, result, state.MonitorInfo);
  // Any other outcome resets this to LinkOk, so the same fault is logged again when it recurs.
  state.ReportedFault = result == LinkNoPermission || held ? result : LinkOk;
  link_.PollHoldOff = 0;
  // The timer ends up on even if it was off when the poll was called.
  SetPollTimerEnabled(true);
  return result;
}

std::string DeviceMonitor::WatchedSerial() const {
  if (link_.ControllersSeen() < 2) {
    return {};
  }
  // %lu expects an unsigned long, which std::uint32_t need not be; hence the cast.
  return FormatText(SelectText(kStatusSerial), static_cast<unsigned long>(state_.MonitorInfo.SerialNumber()));
}

void PrintDeviceInfo(LinkShell& shell, const DeviceInfo& record) {
  const std::string name = record.DisplayName();
  LogLine(shell, SelectText(kNameLine), name.c_str());
  LogLine(shell, SelectText(kSerialLine), static_cast<unsigned long>(record.SerialNumber()));
  LogLine(shell, SelectText(kLoaderLine), VersionText(record.LoaderVersion()).c_str());
  const std::uint16_t application = record.ApplicationVersion();
  if (application != 0) {
    LogLine(shell, SelectText(kApplicationLine), VersionText(application).c_str());
  } else {
    LogLine(shell, "%s", SelectText(kNoApplicationLine));
  }
}
