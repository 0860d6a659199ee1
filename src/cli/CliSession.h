#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliConsole.h"
#include "cli/CliEventLoop.h"
#include "cli/CliOptions.h"
#include "cli/JsonText.h"
#include "cli/TerminalShell.h"
#include "cli/TransferSignals.h"
#include "cli/UpdateRefusal.h"
#include "link/ControllerLink.h"
#include "link/DeviceInfo.h"
#include "link/DeviceMonitor.h"
#include "link/HidTransport.h"
#include "link/LinkResult.h"

// One command's run: the terminal shell, the event loop, the link to the controller and its monitor; the
// choice of the controller; and the end of the command with its report and exit code.
class CliSession {
 public:
  CliSession(const CliOptions& givenOptions, const CliConsole& givenConsole, HidTransport& givenTransport);
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  const CliOptions& options;
  const CliConsole& console;
  HidTransport& transport;
  TerminalShell shell;
  CliEventLoop loop;
  ControllerLink link;
  DeviceMonitor monitor;
  std::string chosenPath;  // where the chosen controller was found
  // Requests to end the program, when a command updating several controllers has taken them; none: the
  // update takes them itself.
  TransferSignals* endRequests = nullptr;

  // An error line on standard error; it is also the report's "error".
  void Error(const std::string& text);
  // A result line on standard output, unless the report goes there as JSON.
  void Say(const std::string& text);

  // Ends a command: the JSON report on standard output when asked for, and the exit code.
  int Finish(int code, JsonObject report = {});
  // Ends a command that turns the update or its file away: the reason's line, and its code in the report.
  int Refuse(int code, Refusal refusal, const std::string& text, JsonObject report);

  // The claim on the chosen controller, for a command that holds it to its end: kExitDone, or
  // kExitControllerInUse after a message when another program holds it. Other failures are left to the
  // command, whose first exchange meets them again.
  int Claim();

  // The controller's identity record, read once; the link's result.
  LinkResult ReadInfo(DeviceInfo& info);

  // Points the link at the controller the options name: the only one attached, or the one with the serial
  // number. kExitDone, or the exit code after a message.
  int ChooseController();

  // A controller chosen by serial number may come back from a restart at another path: looks for it again
  // while it is not where it was (with a hotplug watch, only when the bus has changed since the last look,
  // unless asked to look even without a change).
  void FollowChosenController(bool evenWithoutAChange = false);

 private:
  std::string FindSerial(const std::vector<std::string>& paths);

  std::optional<std::uint64_t> followedChanges_;  // the hotplug watch's count at the last look
};

// The word for an exit code in reports ("done", "transfer-failed", …).
const char* ExitName(int code);

// A link failure as the exit code that tells a script what to do about it.
int ExitForLink(LinkResult result);

// The text said when no controller is attached at all.
std::string NoControllerText();
