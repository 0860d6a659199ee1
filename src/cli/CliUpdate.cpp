#include "cli/CliUpdate.h"

#include <optional>

#include "cli/CliSession.h"
#include "cli/ControllerRecord.h"
#include "cli/ExitCodes.h"
#include "cli/TransferSignals.h"
#include "cli/UpdateRefusal.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/ControllerLink.h"
#include "link/DeviceMonitor.h"
#include "link/HotplugWatch.h"
#include "update/UpdateFile.h"
#include "update/UpdateProcedure.h"

namespace {

constexpr BilingualText kFinishesFirst =
    BILINGUAL("velt4on-cli: сначала завершится запись прошивки, затем программа закончит работу",
              "velt4on-cli: the update will finish first, then the program ends");

constexpr BilingualText kWritten =
    BILINGUAL("Версия %s записана в устройство", "Version %s is written to the device");
constexpr BilingualText kNotBack =
    BILINGUAL("контроллер не вернулся с приложением версии %s за %u с",
              "the controller did not come back running version %s within %u s");

constexpr std::uint32_t kConfirmPollMs = 250;

// Waits for the controller to run its application with `version`: true once a read shows it. A read is
// tried every 250 ms, and at once when the hotplug watch reports the bus changed; the bus itself is looked
// at every kBusLookIntervalMs even when the watch is quiet.
bool AwaitNewFirmware(CliSession& session, std::uint16_t version) {
  const std::uint32_t limit = session.options.timeoutSeconds * 1000u;
  ControllerLink& link = session.link;
  const LinkHost& host = link.Host();
  const std::uint32_t start = host.TickCount();
  std::uint32_t lastBusLook = start;
  while (host.TickCount() - start < limit) {
    const std::uint64_t before = link.HotplugChanges();
    host.PumpDelay(kConfirmPollMs, [&link, before] { return link.HotplugChanges() != before; });
    if (link.HotplugChanges() != before) {
      // The read below looks at the bus anyway.
      lastBusLook = host.TickCount();
    } else if (host.TickCount() - lastBusLook >= kBusLookIntervalMs) {
      // An event of the controller's return may have been lost.
      lastBusLook = host.TickCount();
      link.LookAtTheBusAgain();
    }
    DeviceInfo info;
    if (session.ReadInfo(info) == LinkOk && info.RunsApplication() && info.ApplicationVersion() == version) {
      return true;
    }
  }
  return false;
}

// Which options answer the version question the update asks, once it has read the controller and the file.
// The controller's version is the one the monitor read just before the update read it again.
TerminalShell::QuestionOptions VersionQuestionOptions(const CliOptions& options, std::uint16_t fileVersion,
                                                      std::uint16_t controllerVersion) {
  const bool same = VersionRefusal(fileVersion, controllerVersion) == Refusal::SameVersion;
  TerminalShell::QuestionOptions answer;
  answer.allowedBy = same ? "--allow-reinstall" : "--allow-older";
  if (options.yes) {
    answer.answeredBy = "--yes";
  } else if (same ? options.allowReinstall : options.allowOlder) {
    answer.answeredBy = answer.allowedBy;
  }
  return answer;
}

}  // namespace

std::string EndRequestNotice(const CliConsole& console) {
  return (console.interactive ? "\n" : "") + std::string(SelectText(kFinishesFirst)) + "\n";
}

std::optional<int> RefuseBadUpdateFile(CliSession& session, const UpdateFileFacts& file,
                                       const JsonObject& report) {
  if (file.refusal == Refusal::None) {
    return std::nullopt;
  }
  return session.Refuse(kExitFileRejected, file.refusal, FileRefusalText(file), report);
}

int RunUpdateCommand(CliSession& session) {
  JsonObject report;
  report.Add("file", session.options.file);
  // The file first: what is wrong with it is said whatever is attached.
  const UpdateFileFacts file = ExamineUpdateFile(session.options.file);
  if (const std::optional<int> refused = RefuseBadUpdateFile(session, file, report)) {
    return *refused;
  }
  const int chosen = session.ChooseController();
  if (chosen != kExitDone) {
    return session.Finish(chosen, report);
  }
  return UpdateChosenController(session, file, report);
}

int UpdateChosenController(CliSession& session, const UpdateFileFacts& file, JsonObject report) {
  const CliOptions& options = session.options;
  // From here to the confirmation no other program of ours talks to the controller.
  const ControllerHold hold(session.link);
  if (const int claimed = session.Claim(); claimed != kExitDone) {
    return session.Finish(claimed, report);
  }
  // As in the window: the monitor has seen the controller before the update starts, and keeps polling in its
  // waits, which is how a controller restarting into its loader is seen to return. From the controller's
  // first answer to the confirmation of its new version, the link keeps to that unit wherever its restarts
  // take it on the bus.
  std::optional<UnitPin> unit;
  session.monitor.SetPollTimerEnabled(true);
  if (session.monitor.PollDevice() == LinkOk) {
    unit.emplace(session.link, session.link.UnitOfHeldHandle(session.monitor.State().MonitorInfo));
    const std::uint32_t controllerSerial = session.monitor.State().MonitorInfo.SerialNumber();
    if (!SerialFits(file.header->serialNumber, controllerSerial)) {
      return session.Refuse(kExitFileRejected, Refusal::Serial,
                            SerialRefusalText(file.fullPath, file.header->serialNumber, controllerSerial),
                            report);
    }
  }
  const std::uint16_t fileVersion = file.header->applicationVersion;
  const DeviceMonitor& monitor = session.monitor;
  session.shell.questionOptions = [&options, &monitor, fileVersion] {
    return VersionQuestionOptions(options, fileVersion, monitor.State().MonitorInfo.ApplicationVersion());
  };

  // A request to end the program while blocks are being written waits for the transfer's end.
  std::optional<TransferSignals> ownSignals;
  if (session.endRequests == nullptr) {
    ownSignals.emplace(EndRequestNotice(session.console));
  }
  TransferSignals& endRequests = session.endRequests != nullptr ? *session.endRequests : *ownSignals;
  session.shell.onProgressStart = [&endRequests] { endRequests.Arm(); };
  // The bytes checked above are the bytes written: the file is not read again.
  const UpdateResult update =
      RunUpdate(session.link, session.monitor, file.contents, options.file, session.shell);
  if (!unit && session.link.BoundUnit()) {
    unit.emplace(session.link, *session.link.BoundUnit());
  }
  const UpdateOutcome outcome = update.outcome;
  session.shell.onProgressStart = nullptr;
  const bool endRequested = ownSignals ? ownSignals->Disarm() : session.endRequests->Requested();
  session.shell.TransferOver();
  const std::uint16_t version = update.header.applicationVersion;
  const std::uint16_t controllerVersion = update.device.ApplicationVersion();
  const std::string written = FormatText(SelectText(kWritten), VersionText(version).c_str());
  switch (outcome) {
    case UpdateOutcome::Done:
      break;
    case UpdateOutcome::NoController:
      return session.Finish(kExitNoController, report);
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::FileRejected:
      return session.Finish(kExitFileRejected,
                            // The bytes passed their own checks above: only the serial number is left.
                            report.Add("reason", RefusalCode(Refusal::Serial)));
    case UpdateOutcome::NotForDevice: {
      const bool code = update.header.deviceCode != update.device.DeviceCode();
      return session.Finish(
          kExitNotForController,
          report.Add("reason", RefusalCode(code ? Refusal::DeviceCode : Refusal::DeviceType)));
    }
    case UpdateOutcome::Declined: {
      const Refusal why = VersionRefusal(version, controllerVersion);
      report.Add("version", VersionText(version)).Add("controllerVersion", VersionText(controllerVersion));
      return session.Refuse(kExitDeclined, why, DeclineText(why, version, controllerVersion), report);
    }
    case UpdateOutcome::TransferFailed:
      return session.Finish(kExitTransferFailed, report);
    case UpdateOutcome::UnitAmbiguous:
      return session.Finish(kExitSeveralControllers, report.Add("reason", "ambiguous"));
    case UpdateOutcome::WrittenNotConfirmed:
      // The procedure's warning has said why on standard error.
      session.Say(written);
      return session.Finish(kExitNotConfirmed,
                            report.Add("version", VersionText(version)).Add("confirmed", false));
  }
  report.Add("version", VersionText(version));
  // Asked to end during the transfer: it has ended now, and the program with it.
  if (options.noWait || endRequested) {
    session.Say(written);
    return session.Finish(kExitDone, report.Add("confirmed", false));
  }
  session.shell.AwaitingController(AwaitedController::Return);
  if (!AwaitNewFirmware(session, version)) {
    session.Say(written);
    session.Error(FormatText(SelectText(kNotBack), VersionText(version).c_str(), options.timeoutSeconds));
    return session.Finish(kExitNotConfirmed, report.Add("confirmed", false));
  }
  // Said only now: the controller runs the file's version.
  session.Say(session.shell.Notice());
  return session.Finish(kExitDone, report.Add("confirmed", true));
}
