/*
 * Holds what a command shares with the others: the link to one controller, the shell that shows
 * messages, and the way an outcome becomes an exit code and a JSON report. A command first has
 * ChooseController point the link at a controller, or sets chosenPath and the link's path itself,
 * and ends by returning what Finish gives. Error leaves its text in the shell, where Finish picks
 * it up, so a message has to come before Finish. The options' serial number and chosenPath
 * together let FollowChosenController find the controller again after a restart.
 */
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
constexpr BilingualText kNoSuchSerial =
    BILINGUAL("Контроллер с серийным номером %lu не найден", "No controller with serial number %lu");

}  // namespace

// These words go into the JSON reports and the outcome column of an update of several controllers,
// so changing one changes what scripts read.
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

// LinkOk would fall to the default as well and become a failed transfer, so callers test for
// success first.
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

// The members are built in the order the header declares them: the loop takes the shell, the link
// takes the loop's hooks, and the monitor takes the link. The options, console and transport are
// kept as references and must outlive the session.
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
  // The loop exists before the monitor, which needs the link and so the loop's hooks; this pointer
  // closes the circle once all are built.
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

// `report` is a copy, so the caller's own object does not gain these fields. With
// kExitNoController, for instance, "result" becomes "no-controller" beside the number in
// "exitCode".
int CliSession::Finish(int code, JsonObject report) {
  if (options.json) {
    report.Add("result", ExitName(code)).Add("exitCode", code);
    // Without a message the key is left out, not written empty.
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
      for (const std::string& path : paths) {
        // The listing borrows the link, moving it from path to path. A controller that does not
        // answer is missing from the list but still counts towards the several.
        link.SelectDevicePath(path);
        DeviceInfo info;
        if (ReadInfo(info) == LinkOk) {
          console.err(FormatText("%s: %lu\n", path.c_str(), static_cast<unsigned long>(info.SerialNumber())));
        }
      }
      // Takes back the selection made for the listing, which would otherwise stay on the last path
      // asked.
      link.SelectDevicePath("");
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
  link.SelectDevicePath(path);
  chosenPath = path;
  return kExitDone;
}

// The path among `paths` of the controller with the chosen serial number, or the empty text. Each is asked
// once, without the retry and the poll hold-off of a command.
std::string CliSession::FindSerial(const std::vector<std::string>& paths) {
  // Each try moves the link's selection, and a search in vain leaves it on the last path asked;
  // FollowChosenController therefore selects again afterwards. The serial option must be set,
  // since it is dereferenced here.
  for (const std::string& path : paths) {
    link.SelectDevicePath(path);
    DeviceInfo info;
    int received = 0;
    if (link.ReadTransfer(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received) == LinkOk &&
        info.SerialNumber() == *options.serial) {
      return path;
    }
  }
  return {};
}

void CliSession::FollowChosenController(bool evenWithoutAChange) {
  if (!options.serial || chosenPath.empty()) {
    return;
  }
  // The bus as it was when last looked at holds no other place for it.
  const std::uint64_t changes = link.HotplugChanges();
  // followedChanges_ is empty until the first look and then equals no count, so the first call
  // looks at the bus. Without a watch there is no count to rely on, and each call looks.
  if (!evenWithoutAChange && link.Hotplug() != nullptr && followedChanges_ == changes) {
    return;
  }
  // The count taken before the search is the one kept: a change during the search makes the next
  // call look again.
  followedChanges_ = changes;
  LinkResult found = LinkOk;
  const std::vector<std::string> paths = FindControllerPaths(transport, found);
  for (const std::string& path : paths) {
    if (path == chosenPath) {
      return;
    }
  }
  const std::string path = FindSerial(paths);
  // A controller chosen at path A that is now listed only at B moves chosenPath to B. If it is
  // found nowhere, chosenPath stays A for the next look.
  if (!path.empty()) {
    chosenPath = path;
  }
  link.SelectDevicePath(chosenPath);
}
