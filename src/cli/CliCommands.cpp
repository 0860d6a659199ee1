/*
 * Carries one velt4on-cli command from its argument list to an exit code. RunCli parses the
 * arguments, answers help, version and usage errors directly through the console, and otherwise
 * builds one CliSession that holds the options, the link and the log shell for the command it
 * dispatches to. The commands in this file end through the session's Finish or Refuse, which take
 * the exit code and, where there is one, the JSON report. Info and reset call ChooseController
 * first and stop on anything but kExitDone, while the file check never selects a controller.
 */
#include "cli/CliCommands.h"

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/CliUpdate.h"
#include "cli/CliUpdateAll.h"
#include "cli/ControllerRecord.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/UpdateRefusal.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceInfo.h"
#include "link/DeviceMonitor.h"
#include "link/LinkShell.h"
#include "update/UpdateFile.h"
#include "update/UpdateProcedure.h"

#ifndef VELT4ON_VERSION
// Stands in when the build defines no VELT4ON_VERSION, so that --version still has something to
// print.
#define VELT4ON_VERSION "unknown"
#endif

namespace {

constexpr BilingualText kRunsApplication = BILINGUAL("приложение", "application");
constexpr BilingualText kRunsLoader = BILINGUAL("загрузчик", "loader");
constexpr BilingualText kCodeTypeLine =
    BILINGUAL("Код устройства    %u, тип %u", "Device code         %u, type %u");
constexpr BilingualText kFileSerialLine = BILINGUAL("Серийный номер    %lu", "The serial number         %lu");
constexpr BilingualText kAnySerialLine =
    BILINGUAL("Серийный номер    0 (любой контроллер)", "The serial number         0 (any controller)");
constexpr BilingualText kFileCodeTypeLine =
    BILINGUAL("Код устройства    %u, тип %u", "Device code               %u, type %u");
constexpr BilingualText kResetSent = BILINGUAL("сброс отправлен", "reset sent");
constexpr BilingualText kLogFailed =
    BILINGUAL("Не удаётся записать журнал \"%s\"", "Cannot write the log file \"%s\"");

// A controller whose information cannot be read does not end the command: it gets an error entry
// and the loop goes on. Only a failed search changes the exit code, and an empty bus counts as
// done.
int RunList(CliSession& session) {
  LinkResult found = LinkOk;
  const std::vector<std::string> paths = FindControllerPaths(session.transport, found);
  if (found != LinkOk) {
    session.Error(ResultText(found));
    return session.Finish(ExitForLink(found));
  }
  // The JSON objects joined by commas, without the brackets, which are added at the end. It stays
  // empty without --json.
  std::string array;
  for (const std::string& path : paths) {
    // ReadInfo takes no path, so the shared link has to be pointed at this controller first.
    session.link.SelectDevicePath(path);
    DeviceInfo info;
    const LinkResult result = session.ReadInfo(info);
    if (session.options.json) {
      if (!array.empty()) {
        array += ',';
      }
      array += result == LinkOk ? ControllerJson(path, info)
                                : JsonObject().Add("path", path).Add("error", ResultText(result)).Text();
      continue;
    }
    if (result != LinkOk) {
      session.Say(path + ": " + ResultText(result));
      continue;
    }
    session.Say(FormatText("%s (%s)", path.c_str(),
                           SelectText(info.RunsApplication() ? kRunsApplication : kRunsLoader)));
    // The echo is raised just for the identity lines and lowered again before the next controller
    // is read.
    session.shell.echoLog = true;
    PrintDeviceInfo(session.shell, info);
    LogLine(session.shell, SelectText(kCodeTypeLine), info.DeviceCode(), info.DeviceType());
    session.shell.echoLog = false;
  }
  // Reached in JSON mode too; the report then carries an empty "controllers" array.
  if (paths.empty()) {
    session.Say(NoControllerText());
  }
  return session.Finish(kExitDone, JsonObject().AddRaw("controllers", "[" + array + "]"));
}

// Unlike in RunList, a failed read ends the command, with the exit code that belongs to the link
// result.
int RunInfo(CliSession& session) {
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen);
  }
  DeviceInfo info;
  session.shell.echoLog = true;
  const LinkResult result = ReadDeviceConfig(session.link, info);
  if (result != LinkOk) {
    session.Error(ResultText(result));
    return session.Finish(ExitForLink(result));
  }
  LogLine(session.shell, SelectText(kCodeTypeLine), info.DeviceCode(), info.DeviceType());
  session.shell.echoLog = false;
  return session.Finish(kExitDone,
                        JsonObject().AddRaw("controller", ControllerJson(session.chosenPath, info)));
}

// Goes over the file twice: ExamineUpdateFile gathers facts for the report and a possible refusal,
// and only a file that it does not refuse goes on to CheckUpdateFile, which fills the header
// printed at the end.
int RunCheck(CliSession& session) {
  const UpdateFileFacts facts = ExamineUpdateFile(session.options.file);
  JsonObject report;
  report.Add("file", session.options.file).Add("fullPath", facts.fullPath);
  // Size and header are optional, so a refused file is still reported with whatever could be read
  // of it.
  if (facts.size) {
    report.Add("size", *facts.size);
  }
  if (facts.header) {
    const UpdateHeader& header = *facts.header;
    // Taken from the refusal, not from comparing the two sums: it is false only when the checksum
    // is the reason, and stays true for a file refused on other grounds.
    report.Add("checksumValid", facts.refusal != Refusal::Checksum)
        .Add("storedChecksum", FormatText("0x%04x", static_cast<unsigned>(facts.storedChecksum)))
        .Add("computedChecksum", FormatText("0x%04x", static_cast<unsigned>(facts.computedChecksum)))
        .AddRaw("header", JsonObject()
                              .Add("serial", static_cast<std::int64_t>(header.serialNumber))
                              .Add("applicationVersion", VersionText(header.applicationVersion))
                              .Add("deviceCode", static_cast<unsigned>(header.deviceCode))
                              .Add("deviceType", static_cast<unsigned>(header.deviceType))
                              .Text());
  }
  if (facts.refusal != Refusal::None) {
    return session.Refuse(kExitFileRejected, facts.refusal, FileRefusalText(facts), report);
  }
  // The file's lines as an update logs them, with the rest of its header. The check has a file state of its
  // own: nothing of an update is involved.
  session.shell.echoLog = true;
  UpdateState file;
  if (CheckUpdateFile(session.options.file, file, session.shell, session.shell) !=
      UpdateFileCheck::Accepted) {
    return session.Finish(kExitFileRejected, report);  // changed since it was examined; the box said why
  }
  // A serial number of 0 means that the file fits any controller, so it gets a line that says so.
  if (file.Header.serialNumber == 0) {
    LogLine(session.shell, "%s", SelectText(kAnySerialLine));
  } else {
    LogLine(session.shell, SelectText(kFileSerialLine), static_cast<unsigned long>(file.Header.serialNumber));
  }
  LogLine(session.shell, SelectText(kFileCodeTypeLine), file.Header.deviceCode, file.Header.deviceType);
  session.shell.echoLog = false;
  return session.Finish(kExitDone, report);
}

// The order is choose, hold, claim, reset; a step that fails ends the command with its own exit
// code, and "reset sent" is said only after RunReset returned LinkOk.
int RunResetCommand(CliSession& session) {
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen);
  }
  // Lives until the function returns, so it spans the claim and the reset, early returns included.
  const ControllerHold hold(session.link);
  if (const int claimed = session.Claim(); claimed != kExitDone) {
    return session.Finish(claimed);
  }
  const LinkResult result = RunReset(session.link, session.shell);
  if (result != LinkOk) {
    return session.Finish(ExitForLink(result));
  }
  session.Say(SelectText(kResetSent));
  return session.Finish(kExitDone);
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, const CliConsole& console, HidTransport& transport) {
  CliOptions options;
  std::string message;
  // Help, version and usage errors return before a session exists, so none of them opens a log.
  // Help and version go to standard output, a usage error to standard error.
  switch (ParseCliOptions(arguments, options, message)) {
    case CliParse::Help:
      console.out(CliUsage(options.helpTopic));
      return kExitDone;
    case CliParse::Version:
      console.out(std::string("velt4on-cli ") + VELT4ON_VERSION + "\n");
      return kExitDone;
    case CliParse::Invalid:
      console.err("velt4on-cli: " + message + "\n" + CliUsageHint() + "\n");
      return kExitUsage;
    case CliParse::Run:
      break;
  }
  CliSession session(options, console, transport);
  // Opened before the command starts, so a log that cannot be written stops the run before the
  // command does anything.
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
      return session.options.all ? RunUpdateAllCommand(session) : RunUpdateCommand(session);
    case CliCommand::Reset:
      return RunResetCommand(session);
  }
  // Reached only if the command holds none of the values listed above.
  return kExitUsage;
}
