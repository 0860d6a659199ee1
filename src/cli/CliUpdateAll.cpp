/*
 * Updates the attached controllers that one update file fits, all at the same time, and reports on
 * each. The file is examined once and the controllers are asked who they are before any update
 * starts; a ControllerJob per path then carries the findings from step to step. Each fitting
 * controller gets a thread with a CliSession of its own, which runs the same update as the command
 * for a single controller and writes its result only to its own job. Once the threads are joined,
 * the main thread turns the jobs into a table or JSON records and one exit code.
 */
#include "cli/CliUpdateAll.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliSession.h"
#include "cli/CliUpdate.h"
#include "cli/ControllerLines.h"
#include "cli/ControllerRecord.h"
#include "cli/ExitCodes.h"
#include "cli/TransferSignals.h"
#include "cli/UpdateRefusal.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/ControllerLink.h"
#include "link/DeviceHandle.h"

namespace {

constexpr BilingualText kSkipped = BILINGUAL("пропущен: %s", "skipped: %s");
constexpr BilingualText kUnreadable = BILINGUAL("не отвечает: %s", "does not answer: %s");
constexpr const char* kTableRow = "%-24s %-12s %-16s %s";
constexpr BilingualText kLogFailed =
    BILINGUAL("Не удаётся записать журнал \"%s\"", "Cannot write the log file \"%s\"");
constexpr BilingualText kColumnPath = BILINGUAL("ПУТЬ", "PATH");
constexpr BilingualText kColumnSerial = BILINGUAL("СЕРИЙНЫЙ", "SERIAL");
constexpr BilingualText kColumnVersion = BILINGUAL("ВЕРСИЯ", "VERSION");
constexpr BilingualText kColumnOutcome = BILINGUAL("ИТОГ", "OUTCOME");

// One attached controller and what became of it.
struct ControllerJob {
  std::string path;
  DeviceInfo info;
  LinkResult readResult = LinkOk;
  // Has a meaning only when readResult is LinkOk: a controller that could not be read also keeps
  // None here.
  Refusal skip = Refusal::None;  // the file does not fit it
  // Set by the job's thread. For a job without one, the final loop derives the code from
  // readResult or skip.
  int code = kExitDone;
  // Stays empty for a job that got no thread.
  std::string report;  // its update's JSON report
};

// Why the file does not fit the controller, if it does not.
Refusal FitOf(const UpdateHeader& header, const DeviceInfo& info) {
  // The first mismatch is the one reported, and it decides the code later: a serial number gives
  // kExitFileRejected, a device code or type kExitNotForController.
  if (!SerialFits(header.serialNumber, info.SerialNumber())) {
    return Refusal::Serial;
  }
  if (header.deviceCode != info.DeviceCode()) {
    return Refusal::DeviceCode;
  }
  if (header.deviceType != info.DeviceType()) {
    return Refusal::DeviceType;
  }
  return Refusal::None;
}

// The console of one controller's session: its standard output kept for its record, its standard error
// shared with the others' through `lines`; no questions.
CliConsole ControllerConsole(const CliConsole& console, ControllerLines& lines, std::size_t index,
                             std::size_t prefixWidth, std::string& output) {
  // The functions below hold references to `output`, `lines` and `console`, so all three must
  // outlive the returned console.
  CliConsole own;
  own.out = [&output](const std::string& text) { output += text; };
  own.err = [&lines, index](const std::string& text) { lines.Write(index, text); };
  own.errorIsTerminal = console.errorIsTerminal;
  if (console.columns) {
    // The prefix takes up part of the line: of 80 columns, a prefix of 6 characters leaves 74. The
    // comparison keeps the unsigned subtraction from wrapping round on a terminal narrower than
    // the prefix.
    own.columns = [&console, prefixWidth] {
      const std::size_t columns = console.columns();
      return columns > prefixWidth ? columns - prefixWidth : 0;
    };
  }
  // Returns at once, so a thread does not wait for the user; consent to a version question has to
  // come from the options.
  own.readLine = [] { return std::string(); };
  own.tickCount = console.tickCount;
  own.sleep = console.sleep;
  return own;
}

// Serial number 1234 gives "1234: ", 6 characters. UpdateOne measures the same text that
// ControllerLines gets, so the width taken off the columns matches.
std::string PrefixOf(std::uint32_t serial) {
  return FormatText("%lu: ", static_cast<unsigned long>(serial));
}

void UpdateOne(ControllerJob& job, const CliSession& session, const UpdateFileFacts& file,
               ControllerLines& lines, std::size_t index, TransferSignals& endRequests) {
  const std::uint32_t serial = job.info.SerialNumber();
  // A copy, changed to read as if this controller alone had been named. The session below keeps
  // references to it and to `console`, so both are declared before it.
  CliOptions options = session.options;
  options.all = false;
  // Without a serial number FollowChosenController would do nothing, and a controller back at
  // another path would not be looked for.
  options.serial = serial;
  // Makes Finish write its report into `output`, whichever form the user asked for, and keeps Say
  // from mixing other lines into it.
  options.json = true;
  if (!session.options.logPath.empty()) {
    // A log per controller, so that the threads do not share a file: "run.log" becomes
    // "run.log.1234" for serial number 1234.
    options.logPath = session.options.logPath + "." + std::to_string(serial);
  }
  std::string output;
  const CliConsole console =
      ControllerConsole(session.console, lines, index, PrefixOf(serial).size(), output);
  CliSession own(options, console, session.transport);
  // Must be set before the update starts, or UpdateChosenController would make TransferSignals of
  // its own in each thread.
  own.endRequests = &endRequests;
  JsonObject report;
  report.Add("file", options.file);
  // A log that cannot be opened ends this controller's update before anything is sent to it; the
  // others go on.
  if (!options.logPath.empty() && !own.shell.OpenLog(options.logPath)) {
    own.Error(FormatText(SelectText(kLogFailed), options.logPath.c_str()));
    job.code = own.Finish(kExitUsage, report);
  } else {
    // Each update keeps to its own unit: the one at this path now, wherever it is after a restart.
    own.chosenPath = job.path;
    own.link.SelectDevicePath(job.path);
    job.code = UpdateChosenController(own, file, report);
  }
  // Finish ends the report with a newline, which is dropped because the text is embedded in the
  // record of the whole run.
  while (!output.empty() && output.back() == '\n') {
    output.pop_back();
  }
  job.report = output;
}

std::string OutcomeText(const ControllerJob& job) {
  if (job.readResult != LinkOk) {
    return FormatText(SelectText(kUnreadable), ResultText(job.readResult).c_str());
  }
  if (job.skip != Refusal::None) {
    return FormatText(SelectText(kSkipped), RefusalCode(job.skip));
  }
  return ExitName(job.code);
}

// The left version was read before the updates. The arrow shows what was attempted, also when the
// update failed; the outcome column tells how it ended.
std::string VersionColumn(const ControllerJob& job, std::uint16_t fileVersion) {
  if (job.readResult != LinkOk) {
    return "";
  }
  const std::string from = VersionText(job.info.ApplicationVersion());
  return job.skip != Refusal::None ? from : from + " -> " + VersionText(fileVersion);
}

}  // namespace

int RunUpdateAllCommand(CliSession& session) {
  const CliOptions& options = session.options;
  JsonObject report;
  report.Add("file", options.file);
  const UpdateFileFacts file = ExamineUpdateFile(options.file);
  if (const std::optional<int> refused = RefuseBadUpdateFile(session, file, report)) {
    return *refused;
  }
  LinkResult found = LinkOk;
  const std::vector<std::string> paths = FindControllerPaths(session.transport, found);
  if (found != LinkOk) {
    session.Error(ResultText(found));
    return session.Finish(ExitForLink(found), report);
  }
  if (paths.empty()) {
    session.Error(NoControllerText());
    return session.Finish(kExitNoController, report);
  }

  // Each controller is asked who it is once, before any update starts.
  std::deque<ControllerJob> jobs;
  for (const std::string& path : paths) {
    // A deque leaves its elements in place as it grows at the end, so the pointers and references
    // taken to the jobs below stay valid.
    ControllerJob& job = jobs.emplace_back();
    job.path = path;
    // The probe lasts for one pass of the loop, so it is gone before a thread makes its own link
    // to the same path.
    ControllerLink probe(session.transport, {}, nullptr, path);
    job.readResult = probe.ReadInfo(job.info);
    if (job.readResult == LinkOk) {
      job.skip = FitOf(*file.header, job.info);
    }
  }

  // A request to end the program waits for every transfer under way.
  TransferSignals endRequests(EndRequestNotice(session.console));
  // Armed before the first thread starts and disarmed after the last one is joined, so that a
  // single object covers all the transfers.
  endRequests.Arm();
  std::vector<ControllerJob*> updated;
  std::vector<std::string> prefixes;
  for (ControllerJob& job : jobs) {
    // Both lists grow together: an index stands for the same controller in `updated`, in
    // `prefixes` and in the lines written through `lines`.
    if (job.readResult == LinkOk && job.skip == Refusal::None) {
      updated.push_back(&job);
      prefixes.push_back(PrefixOf(job.info.SerialNumber()));
    }
  }
  ControllerLines lines(session.console.err, prefixes, session.console.errorIsTerminal);
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < updated.size(); ++index) {
    ControllerJob& job = *updated[index];
    // The index is captured by value because the loop goes on changing it; `job` refers to the
    // element in the deque, which outlives the thread.
    threads.emplace_back([&job, &session, &file, &lines, index, &endRequests] {
      UpdateOne(job, session, file, lines, index, endRequests);
    });
  }
  // The jobs are read below without a lock, which is right only after every thread has ended. A
  // std::thread destroyed unjoined would also end the program.
  for (std::thread& thread : threads) {
    thread.join();
  }
  endRequests.Disarm();

  // The worst code of the controllers updated; with none updated, the worst reason to skip one.
  int worst = kExitDone;
  // Kept apart from `worst` so that a skipped controller does not spoil the code of a run that
  // updated others.
  int worstSkip = kExitDone;
  std::string records;
  const std::uint16_t fileVersion = file.header->applicationVersion;
  if (!options.json) {
    session.console.out(FormatText(kTableRow, SelectText(kColumnPath), SelectText(kColumnSerial),
                                   SelectText(kColumnVersion), SelectText(kColumnOutcome)) +
                        "\n");
  }
  for (const ControllerJob& job : jobs) {
    JsonObject record;
    record.Add("path", job.path);
    int code = job.code;
    if (job.readResult != LinkOk) {
      code = ExitForLink(job.readResult);
      worst = std::max(worst, code);
      record.Add("result", ExitName(code)).Add("exitCode", code).Add("error", ResultText(job.readResult));
    } else {
      // The wider signed type keeps serial numbers above 2147483647 positive.
      record.Add("serial", static_cast<std::int64_t>(job.info.SerialNumber()))
          .Add("controllerVersion", VersionText(job.info.ApplicationVersion()));
      if (job.skip != Refusal::None) {
        code = job.skip == Refusal::Serial ? kExitFileRejected : kExitNotForController;
        worstSkip = std::max(worstSkip, code);
        record.Add("result", "skipped").Add("reason", RefusalCode(job.skip));
      } else {
        worst = std::max(worst, code);
        // The controller's own report is already JSON and goes in unquoted; "null" keeps the
        // record valid when there is none.
        record.Add("version", VersionText(fileVersion))
            .Add("result", ExitName(code))
            .Add("exitCode", code)
            .AddRaw("update", job.report.empty() ? "null" : job.report);
      }
    }
    records += (records.empty() ? "" : ",") + record.Text();
    if (!options.json) {
      const std::string serial =
          job.readResult == LinkOk ? std::to_string(job.info.SerialNumber()) : std::string("-");
      session.console.out(FormatText(kTableRow, job.path.c_str(), serial.c_str(),
                                     VersionColumn(job, fileVersion).c_str(), OutcomeText(job).c_str()) +
                          "\n");
    }
  }
  // The joined threads stay in the vector, so it is empty only if no update was started. One
  // controller updated and one skipped for its serial number give kExitDone; the skipped one alone
  // gives kExitFileRejected. Controllers that could not be read count in both cases.
  const int code = threads.empty() ? std::max(worst, worstSkip) : worst;
  return session.Finish(code, report.AddRaw("controllers", "[" + records + "]"));
}
