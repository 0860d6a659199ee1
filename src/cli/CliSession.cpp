#include "cli/CliSession.h"

#include "cli/ExitCodes.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/DeviceHandle.h"
#include "update/UpdateShell.h"

namespace {

constexpr BilingualText kNoController = BILINGUAL("контроллер не подключён", "no controller attached");
constexpr BilingualText kSeveralControllers =
    BILINGUAL("Подключено несколько контроллеров; выберите один параметром --serial",
              "Several controllers are attached; choose one with --serial");
constexpr BilingualText kSameSerial =
    BILINGUAL("Серийный номер %lu у нескольких подключённых контроллеров; оставьте подключённым один",
              "Several attached controllers have serial number %lu; leave one of them attached");
constexpr BilingualText kNoSuchSerial =
    BILINGUAL("Контроллер с серийным номером %lu не найден", "No controller with serial number %lu");

}  // namespace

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

std::string NoControllerText() {
  return SelectText(kNoController);
}

CliSession::CliSession(const CliOptions& givenOptions, const CliConsole& givenConsole,
                       HidTransport& givenTransport)
    : options(givenOptions),
      console(givenConsole),
      transport(givenTransport),
      shell(givenConsole),
      loop(givenConsole, shell),
      link(givenTransport, loop.Hooks(), &shell),
      monitor(link) {
  shell.quiet = givenOptions.json;
  loop.monitor = &monitor;
  link.SetHotplugWatch(givenConsole.hotplug);
}

void CliSession::Error(const std::string& text) {
  shell.MessageBox(kBoxError, text);
}

void CliSession::Say(const std::string& text) {
  if (!options.json) {
    console.out(text + "\n");
  }
}

int CliSession::Finish(int code, JsonObject report) {
  if (options.json) {
    report.Add("result", ExitName(code)).Add("exitCode", code);
    if (!shell.LastError().empty()) {
      report.Add("error", shell.LastError());
    }
    console.out(report.Text() + "\n");
  }
  return code;
}

int CliSession::Refuse(int code, Refusal refusal, const std::string& text, JsonObject report) {
  Error(text);
  return Finish(code, report.Add("reason", RefusalCode(refusal)));
}

int CliSession::Claim() {
  const LinkResult claimed = link.ClaimController();
  if (claimed == LinkInUse) {
    Error(ResultText(claimed));
    return kExitControllerInUse;
  }
  return kExitDone;
}

LinkResult CliSession::ReadInfo(DeviceInfo& info) {
  return link.ReadInfo(info);
}

int CliSession::ChooseController() {
  LinkResult found = LinkOk;
  const std::vector<std::string> paths = FindControllerPaths(transport, found);
  if (found != LinkOk) {
    Error(ResultText(found));
    return ExitForLink(found);
  }
  if (!options.serial) {
    if (paths.empty()) {
      Error(NoControllerText());
      return kExitNoController;
    }
    if (paths.size() > 1) {
      ListControllers(paths);
      Error(SelectText(kSeveralControllers));
      return kExitSeveralControllers;
    }
    // One controller: the update binds the link to it once it has read who it is.
    chosenPath = paths.front();
    link.SelectDevicePath(chosenPath);
    return kExitDone;
  }
  const std::vector<std::string> matching = FindSerial(paths);
  if (matching.empty()) {
    Error(FormatText(SelectText(kNoSuchSerial), static_cast<unsigned long>(*options.serial)));
    return kExitNoController;
  }
  if (matching.size() > 1) {
    ListControllers(matching);
    Error(FormatText(SelectText(kSameSerial), static_cast<unsigned long>(*options.serial)));
    return kExitSeveralControllers;
  }
  chosenPath = matching.front();
  link.SelectDevicePath(chosenPath);
  return kExitDone;
}

void CliSession::ListControllers(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    link.SelectDevicePath(path);
    DeviceInfo info;
    if (ReadInfo(info) == LinkOk) {
      console.err(FormatText("%s: %lu\n", path.c_str(), static_cast<unsigned long>(info.SerialNumber())));
    }
  }
  link.SelectDevicePath("");
}

// The paths among `paths` of the controllers with the chosen serial number. Each is asked once, without the
// retry and the poll hold-off of a command.
std::vector<std::string> CliSession::FindSerial(const std::vector<std::string>& paths) {
  std::vector<std::string> matching;
  for (const std::string& path : paths) {
    link.SelectDevicePath(path);
    DeviceInfo info;
    int received = 0;
    if (link.ReadTransfer(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received) == LinkOk &&
        info.SerialNumber() == *options.serial) {
      matching.push_back(path);
    }
  }
  return matching;
}
