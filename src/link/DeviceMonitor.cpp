#include "link/DeviceMonitor.h"

#include <string>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/CommandExchange.h"
#include "link/CommandPacket.h"
#include "link/LinkHooks.h"
#include "link/LinkShell.h"

namespace {

MonitorState state;

constexpr int kMaxDots = 10;

constexpr BilingualText kDisconnectBanner =
    BILINGUAL("********** Контроллер отключен **********", "******** Controller is disconnected **********");
constexpr BilingualText kConnectBanner =
    BILINGUAL("********** Контроллер подключен *********", "******** Controller is connected *************");
constexpr BilingualText kStatusFirstPoll =
    BILINGUAL("Контроллер \"%s\" подключен", "Controller \"%s\" is connected");
constexpr BilingualText kStatusLaterPoll =
    BILINGUAL("Контроллер \"%s\" подключен%s", "Controller \"%s\" is connected%s");
constexpr BilingualText kNameLine = BILINGUAL("Контроллер        \"%s\"", "Controller          \"%s\"");
constexpr BilingualText kSerialLine = BILINGUAL("Серийный номер    %lu", "The serial number   %lu");
constexpr BilingualText kLoaderLine = BILINGUAL("Версия загрузчика %u.%02u", "Boot version        %u.%02u");
constexpr BilingualText kApplicationLine =
    BILINGUAL("Версия приложения %u.%02u", "Application version %u.%02u");
constexpr BilingualText kNoApplicationLine = BILINGUAL("Версия приложения (Приложение не загружено)",
                                                       "Application version (application is not loaded)");

constexpr BilingualText kRunningVersion =
    BILINGUAL("Контроллер запущен с версией %u.%02u", "The controller is running version %u.%02u");
constexpr BilingualText kRunningOtherVersion =
    BILINGUAL("Контроллер запущен с версией %u.%02u, а не %u.%02u",
              "The controller is running version %u.%02u, not %u.%02u");
constexpr BilingualText kStayedInLoader =
    BILINGUAL("Контроллер работает в загрузчике: приложение не запущено",
              "The controller is in its loader: the application did not start");
constexpr BilingualText kNotBack =
    BILINGUAL("Контроллер не вернулся за %u с", "The controller did not come back within %u s");

// What one poll says about a controller the watch waits for.
void WatchPoll(ReturnWatch& watch, LinkResult result, const DeviceInfo& info) {
  if (!watch.armed) {
    return;
  }
  if (result != LinkOk) {
    watch.left = true;
    watch.inLoader = false;
    return;
  }
  if (info.RunsApplication()) {
    const unsigned running = info.ApplicationVersion();
    const unsigned expected = watch.version;
    if (running == expected) {
      LogLine(SelectText(kRunningVersion), running / 100, running % 100);
    } else {
      LogLine(SelectText(kRunningOtherVersion), running / 100, running % 100, expected / 100, expected % 100);
    }
    watch.armed = false;
    return;
  }
  watch.inLoader = true;
  // Back from a restart, and in its loader: it did not start the application.
  if (watch.left) {
    LogLine("%s", SelectText(kStayedInLoader));
    watch.armed = false;
  }
}

void WatchDeadline(ReturnWatch& watch) {
  if (!watch.armed || HostTickCount() - watch.since < kReturnWatchMs) {
    return;
  }
  if (watch.inLoader) {
    LogLine("%s", SelectText(kStayedInLoader));
  } else {
    LogLine(SelectText(kNotBack), static_cast<unsigned>(kReturnWatchMs / 1000));
  }
  watch.armed = false;
}

}  // namespace

void ExpectReturn(std::uint16_t version) {
  state.Return = ReturnWatch{true, version, HostTickCount(), false, false};
}

MonitorState& Monitor() {
  return state;
}

void ResetMonitorState() {
  state = MonitorState{};
}

bool DeviceConnected() {
  return state.DeviceConnected;
}

void SetDeviceConnected(bool connected) {
  state.DeviceConnected = connected;
}

void TimerQORNOVRATOUCHTestTimer() {
  WatchDeadline(state.Return);
  LinkState& link = Link();
  if (link.PollHoldOff != 0) {
    --link.PollHoldOff;
    return;
  }
  CurrentLinkShell().ProgressHide();
  PollDevice();
}

LinkResult PollDevice() {
  LinkShell& shell = CurrentLinkShell();
  shell.SetPollTimerEnabled(false);
  int received = 0;
  const LinkResult result = ReadCommand(CommandReadInfo, 0, state.MonitorInfo.bytes.data(),
                                        state.MonitorInfo.bytes.size(), &received);
  // Another program holding the controller leaves it attached, but out of this one's reach until it lets go;
  // the next poll that reaches it announces it afresh, with what the other program may have changed.
  const bool held = result == LinkInUse;
  if (result != LinkOk) {
    shell.SetStatusText(ResultText(result));
    if (state.DeviceConnected) {
      if (!held) {
        LogLine("%s", SelectText(kDisconnectBanner));
      }
      state.DeviceConnected = false;
      shell.UpdateButtons(false);
    }
    // The status bar repeats these on every poll; the log says each once for as long as it lasts.
    if ((result == LinkNoPermission || held) && state.ReportedFault != result) {
      LogLine("%s", ResultText(result).c_str());
    }
  } else if (!state.DeviceConnected) {
    state.DotCount = 0;
    shell.ClearLog();
    LogLine("%s", SelectText(kConnectBanner));
    const std::string name = state.MonitorInfo.DisplayName();
    shell.SetStatusText(FormatText(SelectText(kStatusFirstPoll), name.c_str()));
    PrintDeviceInfo(state.MonitorInfo);
    state.DeviceConnected = true;
    shell.UpdateButtons(false);
  } else {
    if (++state.DotCount > kMaxDots) {
      state.DotCount = 0;
    }
    const std::string dots(static_cast<std::size_t>(state.DotCount), '.');
    const std::string name = state.MonitorInfo.DisplayName();
    shell.SetStatusText(FormatText(SelectText(kStatusLaterPoll), name.c_str(), dots.c_str()));
  }
  WatchPoll(state.Return, result, state.MonitorInfo);
  state.ReportedFault = result == LinkNoPermission || held ? result : LinkOk;
  Link().PollHoldOff = 0;
  shell.SetPollTimerEnabled(true);
  return result;
}

void PrintDeviceInfo(const DeviceInfo& record) {
  const std::string name = record.DisplayName();
  LogLine(SelectText(kNameLine), name.c_str());
  LogLine(SelectText(kSerialLine), static_cast<unsigned long>(record.SerialNumber()));
  const unsigned loader = record.LoaderVersion();
  LogLine(SelectText(kLoaderLine), loader / 100, loader % 100);
  const unsigned application = record.ApplicationVersion();
  if (application != 0) {
    LogLine(SelectText(kApplicationLine), application / 100, application % 100);
  } else {
    LogLine("%s", SelectText(kNoApplicationLine));
  }
}
