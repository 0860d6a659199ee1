#include "cli/CliCommands.h"

#include <optional>

#include "cli/CliEventLoop.h"
#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/TerminalShell.h"
#include "cli/TransferSignals.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceInfo.h"
#include "link/DeviceMonitor.h"
#include "link/LinkHooks.h"
#include "update/UpdateFile.h"
#include "update/UpdateProcedure.h"

#ifndef VELT4ON_VERSION
#define VELT4ON_VERSION "unknown"
#endif

namespace {

constexpr BilingualText kSeveralControllers =
    BILINGUAL("Подключено несколько контроллеров; выберите один параметром --serial",
              "Several controllers are attached; choose one with --serial");
constexpr BilingualText kNoSuchSerial =
    BILINGUAL("Контроллер с серийным номером %lu не найден", "No controller with serial number %lu");
constexpr BilingualText kNoControllers = BILINGUAL("Контроллеры не найдены", "No controllers found");
constexpr BilingualText kRunsApplication = BILINGUAL("приложение", "application");
constexpr BilingualText kRunsLoader = BILINGUAL("загрузчик", "loader");
constexpr BilingualText kCodeTypeLine =
    BILINGUAL("Код устройства    %u, тип %u", "Device code         %u, type %u");
constexpr BilingualText kFileSerialLine = BILINGUAL("Серийный номер    %lu", "The serial number         %lu");
constexpr BilingualText kAnySerialLine =
    BILINGUAL("Серийный номер    0 (любой контроллер)", "The serial number         0 (any controller)");
constexpr BilingualText kFileCodeTypeLine =
    BILINGUAL("Код устройства    %u, тип %u", "Device code               %u, type %u");
constexpr BilingualText kConfirmed = BILINGUAL("Контроллер запустил приложение версии %u.%02u",
                                               "Confirmed: the controller runs version %u.%02u");
constexpr BilingualText kNotConfirmed =
    BILINGUAL("Контроллер не запустил приложение версии %u.%02u за %u с",
              "The controller did not come back running version %u.%02u within %u s");
constexpr BilingualText kLogFailed =
    BILINGUAL("Не удаётся записать журнал \"%s\"", "Cannot write the log file \"%s\"");
constexpr BilingualText kFinishesFirst =
    BILINGUAL("velt4on-cli: сначала завершится запись прошивки, затем программа закончит работу",
              "velt4on-cli: the update will finish first, then the program ends");

// After the transfer, the controller gets this long to come back running its new application.
constexpr std::uint32_t kConfirmWaitMs = 10000;
constexpr std::uint32_t kConfirmPollMs = 250;

std::string VersionText(unsigned version) {
  return FormatText("%u.%02u", version / 100, version % 100);
}

const char* ExitName(int code) {
  switch (code) {
    case kExitDone:
      return "done";
    case kExitUsage:
      return "usage";
    case kExitNoController:
      return "no-controller";
    case kExitFileRejected:
      return "file-rejected";
    case kExitNotForController:
      return "not-for-controller";
    case kExitDeclined:
      return "declined";
    case kExitTransferFailed:
      return "transfer-failed";
    case kExitNotConfirmed:
      return "not-confirmed";
    case kExitPermissionDenied:
      return "permission-denied";
    case kExitSeveralControllers:
      return "several-controllers";
    case kExitControllerInUse:
      return "controller-in-use";
    default:
      return "unknown";
  }
}

// A link failure as the exit code that tells a script what to do about it.
int ExitForLink(LinkResult result) {
  switch (result) {
    case LinkDisconnected:
      return kExitNoController;
    case LinkNoPermission:
      return kExitPermissionDenied;
    case LinkInUse:
      return kExitControllerInUse;
    default:
      return kExitTransferFailed;
  }
}

bool RunsApplication(const DeviceInfo& info) {
  return info.RawName() == kApplicationFirmwareName;
}

std::string DeviceJson(const std::string& path, const DeviceInfo& info) {
  JsonObject json;
  json.Add("path", path)
      .Add("firmware", RunsApplication(info) ? "application" : "loader")
      .Add("name", info.DisplayName())
      .Add("serial", static_cast<std::int64_t>(info.SerialNumber()))
      .Add("loaderVersion", VersionText(info.LoaderVersion()));
  if (info.ApplicationVersion() != 0) {
    json.Add("applicationVersion", VersionText(info.ApplicationVersion()));
  } else {
    json.AddNull("applicationVersion");
  }
  json.Add("deviceCode", static_cast<unsigned>(info.DeviceCode()))
      .Add("deviceType", static_cast<unsigned>(info.DeviceType()));
  return json.Text();
}

// One command's run: the shell and the event loop installed for the procedures, undone at the end.
class CliSession {
 public:
  CliSession(const CliOptions& givenOptions, const CliConsole& givenConsole)
      : options(givenOptions), console(givenConsole), shell(givenConsole), loop(givenConsole, shell) {
    shell.quiet = givenOptions.json;
    shell.assumeYes = givenOptions.yes;
    SetLinkShell(&shell);
    SetUpdateShell(&shell);
    SetLinkHooks(loop.Hooks());
  }
  ~CliSession() {
    SelectDevicePath("");
    CloseDevice();
    SetLinkHooks({});
    SetUpdateShell(nullptr);
    SetLinkShell(nullptr);
  }
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  const CliOptions& options;
  const CliConsole& console;
  TerminalShell shell;
  CliEventLoop loop;
  std::string chosenPath;  // where the chosen controller was found

  void Error(const std::string& text) { shell.MessageBox(kBoxError, text); }

  // Ends a command: the JSON report on standard output when asked for, and the exit code.
  int Finish(int code, JsonObject report = {}) {
    if (options.json) {
      report.Add("result", ExitName(code)).Add("exitCode", code);
      if (!shell.LastError().empty()) {
        report.Add("error", shell.LastError());
      }
      console.out(report.Text() + "\n");
    }
    return code;
  }

  // The claim on the chosen controller, for a command that holds it to its end: kExitDone, or
  // kExitControllerInUse after a message when another program holds it. Other failures are left to the
  // command, whose first exchange meets them again.
  int Claim() {
    const LinkResult claimed = ClaimController();
    if (claimed == LinkInUse) {
      Error(ResultText(claimed));
      return kExitControllerInUse;
    }
    return kExitDone;
  }

  // The controller's identity record, read once; the link's result.
  LinkResult ReadInfo(DeviceInfo& info) {
    int received = 0;
    return ReadCommand(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received);
  }

  // Points the link at the controller the options name: the only one attached, or the one with the serial
  // number. kExitDone, or the exit code after a message.
  int ChooseController() {
    LinkResult found = LinkOk;
    const std::vector<std::string> paths = FindControllerPaths(found);
    if (found != LinkOk) {
      Error(ResultText(found));
      return ExitForLink(found);
    }
    if (!options.serial) {
      if (paths.empty()) {
        Error(ResultText(LinkDisconnected));
        return kExitNoController;
      }
      if (paths.size() > 1) {
        for (const std::string& path : paths) {
          SelectDevicePath(path);
          DeviceInfo info;
          if (ReadInfo(info) == LinkOk) {
            console.err(
                FormatText("%s: %lu\n", path.c_str(), static_cast<unsigned long>(info.SerialNumber())));
          }
        }
        SelectDevicePath("");
        Error(SelectText(kSeveralControllers));
        return kExitSeveralControllers;
      }
      // One controller: the link finds it as the window's does, also after it restarts elsewhere on the bus.
      chosenPath = paths.front();
      return kExitDone;
    }
    const std::string path = FindSerial(paths);
    if (path.empty()) {
      Error(FormatText(SelectText(kNoSuchSerial), static_cast<unsigned long>(*options.serial)));
      return kExitNoController;
    }
    SelectDevicePath(path);
    chosenPath = path;
    return kExitDone;
  }

  // The path among `paths` of the controller with the chosen serial number, or the empty text. Each is asked
  // once, without the retry and the poll hold-off of a command.
  std::string FindSerial(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      SelectDevicePath(path);
      DeviceInfo info;
      int received = 0;
      if (ReadTransfer(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received) == LinkOk &&
          info.SerialNumber() == *options.serial) {
        return path;
      }
    }
    return {};
  }

  // A controller chosen by serial number may come back from a restart at another path: look for it again
  // while it is not where it was.
  void FollowChosenController() {
    if (!options.serial || chosenPath.empty()) {
      return;
    }
    LinkResult found = LinkOk;
    const std::vector<std::string> paths = FindControllerPaths(found);
    for (const std::string& path : paths) {
      if (path == chosenPath) {
        return;
      }
    }
    const std::string path = FindSerial(paths);
    if (!path.empty()) {
      chosenPath = path;
    }
    SelectDevicePath(chosenPath);
  }
};

int RunList(CliSession& session) {
  LinkResult found = LinkOk;
  const std::vector<std::string> paths = FindControllerPaths(found);
  if (found != LinkOk) {
    session.Error(ResultText(found));
    return session.Finish(ExitForLink(found));
  }
  std::string array;
  for (const std::string& path : paths) {
    SelectDevicePath(path);
    DeviceInfo info;
    const LinkResult result = session.ReadInfo(info);
    if (session.options.json) {
      if (!array.empty()) {
        array += ',';
      }
      array += result == LinkOk ? DeviceJson(path, info)
                                : JsonObject().Add("path", path).Add("error", ResultText(result)).Text();
      continue;
    }
    if (result != LinkOk) {
      session.console.out(path + ": " + ResultText(result) + "\n");
      continue;
    }
    session.console.out(FormatText("%s (%s)\n", path.c_str(),
                                   SelectText(RunsApplication(info) ? kRunsApplication : kRunsLoader)));
    session.shell.echoLog = true;
    PrintDeviceInfo(info);
    LogLine(SelectText(kCodeTypeLine), info.DeviceCode(), info.DeviceType());
    session.shell.echoLog = false;
  }
  if (!session.options.json && paths.empty()) {
    session.console.out(std::string(SelectText(kNoControllers)) + "\n");
  }
  return session.Finish(kExitDone, JsonObject().AddRaw("controllers", "[" + array + "]"));
}

int RunInfo(CliSession& session) {
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen);
  }
  DeviceInfo info;
  session.shell.echoLog = true;
  const LinkResult result = ReadDeviceConfig(info);
  if (result != LinkOk) {
    session.Error(ResultText(result));
    return session.Finish(ExitForLink(result));
  }
  LogLine(SelectText(kCodeTypeLine), info.DeviceCode(), info.DeviceType());
  session.shell.echoLog = false;
  return session.Finish(kExitDone, JsonObject().AddRaw("controller", DeviceJson(session.chosenPath, info)));
}

int RunCheck(CliSession& session) {
  session.shell.echoLog = true;
  // The check has a file of its own: nothing of an update is involved.
  UpdateState file;
  const UpdateFileCheck verdict = CheckUpdateFile(session.options.file, file);
  JsonObject report;
  report.Add("file", session.options.file);
  const std::int32_t length = file.UpdateFileLength;
  if (length >= 0) {
    report.Add("size", static_cast<std::int64_t>(length));
  }
  const bool read = verdict == UpdateFileCheck::Accepted || verdict == UpdateFileCheck::ChecksumBad;
  if (read) {
    report.Add("checksumValid", verdict == UpdateFileCheck::Accepted);
    const UpdateHeader header = ParseUpdateHeader(file.UpdateFileBuffer.data());
    report.AddRaw("header", JsonObject()
                                .Add("serial", static_cast<std::int64_t>(header.serialNumber))
                                .Add("applicationVersion", VersionText(header.applicationVersion))
                                .Add("deviceCode", static_cast<unsigned>(header.deviceCode))
                                .Add("deviceType", static_cast<unsigned>(header.deviceType))
                                .Text());
    if (verdict == UpdateFileCheck::Accepted) {
      if (header.serialNumber == 0) {
        LogLine("%s", SelectText(kAnySerialLine));
      } else {
        LogLine(SelectText(kFileSerialLine), static_cast<unsigned long>(header.serialNumber));
      }
      LogLine(SelectText(kFileCodeTypeLine), header.deviceCode, header.deviceType);
    }
  }
  session.shell.echoLog = false;
  return session.Finish(verdict == UpdateFileCheck::Accepted ? kExitDone : kExitFileRejected, report);
}

// Waits for the controller to run its application with `version`: true once a read shows it.
bool ConfirmNewFirmware(CliSession& session, std::uint16_t version) {
  const std::uint32_t start = HostTickCount();
  while (HostTickCount() - start < kConfirmWaitMs) {
    PumpDelay(kConfirmPollMs);
    DeviceInfo info;
    const LinkResult result = session.ReadInfo(info);
    if (result == LinkOk && RunsApplication(info) && info.ApplicationVersion() == version) {
      return true;
    }
    if (result != LinkOk) {
      session.FollowChosenController();
    }
  }
  return false;
}

int RunUpdateCommand(CliSession& session) {
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen);
  }
  // From here to the confirmation no other program of ours talks to the controller.
  const ControllerHold hold;
  if (const int claimed = session.Claim(); claimed != kExitDone) {
    return session.Finish(claimed);
  }
  // As in the window: the monitor has seen the controller before the update starts, and keeps polling in its
  // waits, which is how a controller restarting into its loader is seen to return.
  // Only while the monitor misses it: looking costs an enumeration and drops the handle.
  session.loop.beforePoll = [&session] {
    if (!DeviceConnected()) {
      session.FollowChosenController();
    }
  };
  session.shell.SetPollTimerEnabled(true);
  PollDevice();
  session.shell.chosenFile = session.options.file;

  // A request to end the program while blocks are being written waits for the transfer's end.
  const std::string notice =
      (session.console.interactive ? "\n" : "") + std::string(SelectText(kFinishesFirst)) + "\n";
  TransferSignals endRequests(notice);
  session.shell.onProgressStart = [&endRequests] { endRequests.Arm(); };
  const UpdateOutcome outcome = RunUpdate();
  session.shell.onProgressStart = nullptr;
  const bool endRequested = endRequests.Disarm();
  session.shell.ProgressHide();
  JsonObject report;
  report.Add("file", session.options.file);
  switch (outcome) {
    case UpdateOutcome::Done:
      break;
    case UpdateOutcome::NoController:
      return session.Finish(kExitNoController, report);
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::FileRejected:
      return session.Finish(kExitFileRejected, report);
    case UpdateOutcome::NotForDevice:
      return session.Finish(kExitNotForController, report);
    case UpdateOutcome::Declined:
      return session.Finish(kExitDeclined, report);
    case UpdateOutcome::TransferFailed:
      return session.Finish(kExitTransferFailed, report);
    case UpdateOutcome::WrittenNotConfirmed:
      return session.Finish(kExitNotConfirmed, report.Add("confirmed", false));
  }
  const std::uint16_t version = Update().Header.applicationVersion;
  report.Add("version", VersionText(version));
  // Asked to end during the transfer: it has ended now, and the program with it.
  if (session.options.noWait || endRequested) {
    return session.Finish(kExitDone, report.Add("confirmed", false));
  }
  if (!ConfirmNewFirmware(session, version)) {
    session.Error(
        FormatText(SelectText(kNotConfirmed), version / 100u, version % 100u, kConfirmWaitMs / 1000));
    return session.Finish(kExitNotConfirmed, report.Add("confirmed", false));
  }
  if (!session.options.json) {
    session.console.out(FormatText(SelectText(kConfirmed), version / 100u, version % 100u) + "\n");
  }
  return session.Finish(kExitDone, report.Add("confirmed", true));
}

int RunResetCommand(CliSession& session) {
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen);
  }
  const ControllerHold hold;
  if (const int claimed = session.Claim(); claimed != kExitDone) {
    return session.Finish(claimed);
  }
  const LinkResult result = RunReset();
  return session.Finish(result == LinkOk ? kExitDone : ExitForLink(result));
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, const CliConsole& console) {
  CliOptions options;
  std::string message;
  switch (ParseCliOptions(arguments, options, message)) {
    case CliParse::Help:
      console.out(CliUsage());
      return kExitDone;
    case CliParse::Version:
      console.out(std::string("velt4on-cli ") + VELT4ON_VERSION + "\n");
      return kExitDone;
    case CliParse::Invalid:
      console.err("velt4on-cli: " + message + "\n\n" + CliUsage());
      return kExitUsage;
    case CliParse::Run:
      break;
  }
  CliSession session(options, console);
  if (!options.logPath.empty() && !session.shell.OpenLog(options.logPath)) {
    session.Error(FormatText(SelectText(kLogFailed), options.logPath.c_str()));
    return session.Finish(kExitUsage);
  }
  switch (options.command) {
    case CliCommand::List:
      return RunList(session);
    case CliCommand::Info:
      return RunInfo(session);
    case CliCommand::Check:
      return RunCheck(session);
    case CliCommand::Update:
      return RunUpdateCommand(session);
    case CliCommand::Reset:
      return RunResetCommand(session);
  }
  return kExitUsage;
}
