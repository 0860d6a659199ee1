// velt4on-cli as a script runs it: the real binary over hidapi and hidraw under velt4on-sim, its exit code,
// its JSON, and the flash the emulated controller ends with.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "CliUnderSim.h"
#include "SimProcess.h"
#include "cli/ExitCodes.h"
#include "link/NodeLock.h"
#include "sim/UpdateFileBuilder.h"
#include "sim/harness/ReportRecord.h"

namespace {

// Runs velt4on-cli alone in `directory` with `environment` ("NAME=value ..." for env(1)), standard input
// closed.
CliRun RunCliAlone(const std::string& directory, const std::string& environment,
                   const std::vector<std::string>& arguments) {
  TempDir dir;
  std::string command = "cd " + directory + " && env " + environment + " " VELT4ON_CLI_PATH;
  for (const std::string& argument : arguments) {
    command += " " + argument;
  }
  command += " </dev/null >" + dir.File("out") + " 2>" + dir.File("err");
  CliRun run;
  run.exitCode = RunProcess({"/bin/sh", "-c", command}, {}, 30);
  run.out = ReadTextFile(dir.File("out"));
  run.err = ReadTextFile(dir.File("err"));
  return run;
}

std::size_t Occurrences(const std::string& in, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

TEST(CliOverHidraw, ListsTheControllerOrAnEmptyBus) {
  CliRun run = RunCliUnderSim({"--serial", "4711"}, {"list", "--json"});
  ASSERT_EQ(run.exitCode, kExitDone);
  const QJsonArray controllers = Json(run)["controllers"].toArray();
  ASSERT_EQ(controllers.size(), 1);
  EXPECT_EQ(controllers[0].toObject()["path"].toString(), "/dev/hidraw0");
  EXPECT_EQ(controllers[0].toObject()["serial"].toInteger(), 4711);
  EXPECT_EQ(controllers[0].toObject()["id"].toString(), "velt4on-4711");
  EXPECT_EQ(controllers[0].toObject()["vendorId"].toString(), "ffff");
  EXPECT_EQ(controllers[0].toObject()["productId"].toString(), "2016");

  run = RunCliUnderSim({"--no-device"}, {"list", "--json"});
  ASSERT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(Json(run)["controllers"].toArray().isEmpty());

  run = RunCliUnderSim({"--no-device"}, {"info"});
  EXPECT_EQ(run.exitCode, kExitNoController);
  EXPECT_EQ(Occurrences(run.err, "velt4on-cli: no controller attached\n"), 1u) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
}

TEST(CliOverHidraw, UpdatesThroughTheHandOverAndConfirmsTheNewVersion) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 2000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const CliRun run = RunCliUnderSim(
      {"--mode", "app", "--handover", "refuse", "--restart-ms", "500", "--boot-after-ms", "1000"},
      {"update", dir.File("new.LDR"), "--json"});
  ASSERT_EQ(run.exitCode, kExitDone) << run.out;
  const QJsonObject json = Json(run);
  EXPECT_TRUE(json["confirmed"].toBool());
  EXPECT_EQ(json["version"].toString(), "2.03");
  ASSERT_FALSE(run.record.empty());
  EXPECT_EQ(run.record.back(), FlashLine(file));
  EXPECT_EQ(Occurrences(run.err, "waiting for the controller to come back…\n"), 1u) << run.err;
}

// The result line says "updated" only for a controller seen running the file's version, "written" when the
// wait for it ran out.
struct ResultCase {
  const char* name;
  std::vector<std::string> harness;
  std::vector<std::string> options;
  int expected;
  const char* out;
  const char* err;
};

void PrintTo(const ResultCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliResultLine : public ::testing::TestWithParam<ResultCase> {};

TEST_P(CliResultLine, SaysWhatIsKnown) {
  TempDir dir;
  ASSERT_TRUE(UpdateFileBuilder::ForVersion(203, 500).WriteTo(dir.File("new.LDR")));
  std::vector<std::string> arguments = {"update", dir.File("new.LDR")};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  const CliRun run = RunCliUnderSim(GetParam().harness, arguments);
  EXPECT_EQ(run.exitCode, GetParam().expected) << run.err;
  EXPECT_EQ(run.out, GetParam().out) << run.err;
  EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliResultLine,
    ::testing::Values(ResultCase{"Confirmed",
                                 {"--mode", "app", "--restart-ms", "300", "--boot-after-ms", "500"},
                                 {},
                                 kExitDone,
                                 "The device is updated to version 2.03\n",
                                 "waiting for the controller to come back…\n"},
                      ResultCase{
                          "NotBackInTime",
                          {"--mode", "loader", "--boot-after-ms", "60000"},
                          {"--timeout", "2"},
                          kExitNotConfirmed,
                          "Version 2.03 is written to the device\n",
                          "velt4on-cli: the controller did not come back running version 2.03 within 2 s\n"},
                      ResultCase{"NoWait",
                                 {"--mode", "loader"},
                                 {"--no-wait"},
                                 kExitDone,
                                 "Version 2.03 is written to the device\n",
                                 "Firmware update: 100%\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Messages as a user meets them: a usage mistake in one line and a hint, a refused file by its full path,
// the language from LANGUAGE as in other programs.
TEST(CliMessages, AMistakeIsOneLineAndAHint) {
  TempDir dir;
  const CliRun run = RunCliAlone(dir.Path(), "LANG=C", {"list", "--force"});
  EXPECT_EQ(run.exitCode, kExitUsage);
  EXPECT_EQ(run.err, "velt4on-cli: unknown option \"--force\"\nTry 'velt4on-cli --help'\n");
  EXPECT_TRUE(run.out.empty()) << run.out;
}

TEST(CliMessages, ARefusedFileIsNamedByItsFullPathInTheLocalesLanguage) {
  TempDir dir;
  const std::string full = std::filesystem::canonical(dir.Path()).string() + "/missing.LDR";
  const std::string locale = "-u LC_ALL -u LC_MESSAGES ";
  CliRun run = RunCliAlone(dir.Path(), locale + "LANGUAGE=ru:en LANG=en_US.UTF-8", {"check", "missing.LDR"});
  EXPECT_EQ(run.exitCode, kExitFileRejected);
  EXPECT_EQ(run.err, "velt4on-cli: " + full + ": нет такого файла\n");
  run = RunCliAlone(dir.Path(), locale + "LANGUAGE=ru LANG=C.UTF-8", {"check", "missing.LDR"});
  EXPECT_EQ(run.err, "velt4on-cli: " + full + ": no such file\n")
      << "LANGUAGE counts outside the C locale only";
  run = RunCliAlone(dir.Path(), locale + "LANGUAGE=ru LANG=C.UTF-8", {"check", "--", "-odd.LDR", "--json"});
  EXPECT_EQ(run.exitCode, kExitUsage) << "one file only: " << run.err;
}

// Exit codes a script tells apart without a controller answering anything but the truth.
struct ExitCase {
  const char* name;
  std::vector<std::string> harness;
  std::vector<std::string> arguments;  // "FILE" stands for a file of version 1.00 (the controller's)
  int expected;
};

void PrintTo(const ExitCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliExitCodes, AreTheDocumentedOnes) {
  TempDir dir;
  ASSERT_TRUE(UpdateFileBuilder::ForVersion(100, 500).WriteTo(dir.File("same.LDR")));
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "FILE") {
      argument = dir.File("same.LDR");
    }
  }
  const CliRun run = RunCliUnderSim(GetParam().harness, arguments);
  EXPECT_EQ(run.exitCode, GetParam().expected) << run.out;
  if (!run.record.empty()) {
    EXPECT_EQ(run.record.back(), "flash ");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliExitCodes,
    ::testing::Values(ExitCase{"Usage", {}, {"update"}, kExitUsage},
                      ExitCase{"NoController", {"--no-device"}, {"info"}, kExitNoController},
                      ExitCase{"SameVersionWithoutTerminal", {}, {"update", "FILE"}, kExitDeclined},
                      ExitCase{"ResetDone", {}, {"reset"}, kExitDone},
                      ExitCase{"ResetWithoutController", {"--no-device"}, {"reset"}, kExitNoController}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Every fault velt4on-sim can put on an image write, on a middle block: the update either ends confirmed with
// the flash exact, or fails with exit 6 or 7.
struct FaultCase {
  const char* name;
  const char* fault;
};

void PrintTo(const FaultCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUnderFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Updates to version 2.03 with the case's fault; exit 0 must come with the flash exact and the update
  // confirmed.
  void UpdateUnderTheFault() {
    TempDir dir;
    const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 500);
    ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
    const CliRun run = RunCliUnderSim(
        {"--mode", "loader", "--boot-after-ms", "1000", "--restart-ms", "300", "--fault", GetParam().fault},
        {"update", dir.File("new.LDR"), "--json"});
    ASSERT_FALSE(run.record.empty());
    const bool flashExact = run.record.back() == FlashLine(file);
    if (run.exitCode == kExitDone) {
      EXPECT_TRUE(flashExact) << run.out;
      EXPECT_TRUE(Json(run)["confirmed"].toBool());
    } else {
      EXPECT_TRUE(run.exitCode == kExitTransferFailed || run.exitCode == kExitNotConfirmed) << run.exitCode;
    }
    exitCode = run.exitCode;
  }

  int exitCode = -1;
};

TEST_P(CliUnderFaults, ExitZeroOnlyWithTheFlashExact) {
  UpdateUnderTheFault();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliUnderFaults,
    ::testing::Values(FaultCase{"LoseReply", "lose-reply@5"}, FaultCase{"DropWrite", "drop-write@5"},
                      FaultCase{"BadCrc", "bad-crc@5"}, FaultCase{"LongReply", "long-reply@5"},
                      FaultCase{"WrongOffset", "wrong-offset@5"}, FaultCase{"WrongEcho", "wrong-echo@5"},
                      FaultCase{"WrongReportId", "wrong-report-id@5"}, FaultCase{"SendFails", "send-fails@5"},
                      FaultCase{"GetFails", "get-fails@5"}, FaultCase{"Unplug", "unplug@5:300"},
                      FaultCase{"UnplugAfter", "unplug-after@5:300"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A refusal is an answer: the update always fails with exit 6.
class CliUnderRefusals : public CliUnderFaults {};

TEST_P(CliUnderRefusals, ExitSix) {
  ASSERT_NO_FATAL_FAILURE(UpdateUnderTheFault());
  EXPECT_EQ(exitCode, kExitTransferFailed);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliUnderRefusals,
                         ::testing::Values(FaultCase{"Refuse", "refuse@5"}, FaultCase{"Fail", "fail@5"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The worst cases of the fault matrix, through the real program: the last block's answer lost while the
// loader boots, then refused, or on a controller that leaves for good; and a controller that answers every
// request with empty replies first. Exit 0 only with the flash exact; exit 7 only with every block but the
// last in it.
struct WorstCase {
  const char* name;
  std::vector<std::string> harness;
  int expected;
};

void PrintTo(const WorstCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliWorstCases : public ::testing::TestWithParam<WorstCase> {};

TEST_P(CliWorstCases, EndAsTheFlashSays) {
  TempDir dir;
  // 1024 bytes: 33 blocks, the last holding the file's checksum and 30 zero bytes.
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 1024);
  ASSERT_TRUE(file.WriteTo(dir.File("f1024.LDR")));
  const CliRun run = RunCliUnderSim(GetParam().harness, {"update", dir.File("f1024.LDR"), "--yes", "--json"});
  EXPECT_EQ(run.exitCode, GetParam().expected) << run.out;
  ASSERT_FALSE(run.record.empty());
  const std::string expected = FlashLine(file);
  if (run.exitCode == kExitDone) {
    EXPECT_EQ(run.record.back(), expected);
  } else {
    const std::size_t lastBlockStart = 32 * 32;
    const std::size_t prefix = std::string("flash ").size() + 2 * lastBlockStart;
    EXPECT_EQ(run.record.back().substr(0, prefix), expected.substr(0, prefix));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliWorstCases,
    ::testing::Values(WorstCase{"DroppedLastWhileTheLoaderBoots",
                                {"--mode", "loader", "--restart-ms", "300", "--boot-after-ms", "800",
                                 "--fault", "drop-write@33"},
                                kExitDone},
                      WorstCase{
                          "DroppedLastThenRefusedByALoaderThatChecks",
                          {"--mode", "loader", "--boot-check", "checksum", "--restart-ms", "300",
                           "--boot-after-ms", "800", "--fault", "drop-write@33", "--fault", "refuse@34"},
                          kExitDone},
                      WorstCase{"DroppedLastAfterAnAcknowledgedHandOver",
                                {"--mode", "app", "--handover", "ack", "--restart-ms", "300",
                                 "--boot-after-ms", "800", "--fault", "drop-write@34"},
                                kExitDone},
                      WorstCase{"OneEmptyReplyBeforeEachAnswer",
                                {"--mode", "loader", "--boot-after-ms", "800", "--empty-replies", "1"},
                                kExitDone},
                      WorstCase{"ThreeEmptyRepliesBeforeEachAnswer",
                                {"--mode", "loader", "--boot-after-ms", "800", "--empty-replies", "3"},
                                kExitDone},
                      WorstCase{"LastUnansweredAndTheControllerGone",
                                {"--mode", "loader", "--fault", "unplug-after@33:600000"},
                                kExitNotConfirmed}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Ctrl-C, Ctrl-\\, a SIGTERM or the terminal closing from the hand-over to the last block: each is answered
// on standard error, the transfer completes with the flash exact, and the program ends with the transfer's
// code, without waiting for the confirmation. In the wait for the confirmation, once the flash is complete,
// nothing is held: the signal ends the program as it always does. The harness passes the signals on to
// velt4on-cli.
struct TransferSignalCase {
  const char* name;
  std::vector<int> sent;
};

void PrintTo(const TransferSignalCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

// When the signals go: once the record holds this many image writes, or once velt4on-cli says it waits for
// the controller to come back.
enum class Moment { HandOver, FirstBlock, MiddleBlock, LastBlock, ConfirmationWait };

const char* MomentName(Moment moment) {
  switch (moment) {
    case Moment::HandOver:
      return "AtTheHandOver";
    case Moment::FirstBlock:
      return "AtTheFirstBlock";
    case Moment::MiddleBlock:
      return "InTheMiddle";
    case Moment::LastBlock:
      return "AtTheLastBlock";
    case Moment::ConfirmationWait:
      return "InTheConfirmationWait";
  }
  return "";
}

class CliTransferSignals : public ::testing::TestWithParam<std::tuple<TransferSignalCase, Moment>> {};

TEST_P(CliTransferSignals, LetTheTransferFinishAndEndWithItsCode) {
  const auto& [sending, moment] = GetParam();
  TempDir dir;
  // 4000 bytes, the checksum and the loader's 30 bytes behind: 126 blocks, each one write.
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 4000);
  constexpr long kBlocks = 126;
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  // A slow link, two reports a block; the hand-over is acknowledged by the application, which restarts into
  // its loader; the loader never boots by itself, so a confirmation would take its full wait. For the last
  // block, its reply is lost, so that the signal comes while the program waits for it (it then writes it
  // again).
  const std::string lastBlockFault = moment == Moment::LastBlock ? "--fault drop-write@127 " : "";
  const pid_t harness = StartProcess({"/bin/sh", "-c",
                                      "exec \"$0\" --timeout 60 --record \"$1\" --mode app --handover ack "
                                      "--restart-ms 300 --latency-ms 3 --boot-after-ms 60000 " +
                                          lastBlockFault +
                                          "-- \"$2\" update \"$3\" --json --timeout 20 </dev/null >\"$4\" "
                                          "2>\"$5\"",
                                      SimPath(), dir.File("record"), VELT4ON_CLI_PATH, dir.File("new.LDR"),
                                      dir.File("out"), dir.File("err")});
  ASSERT_GT(harness, 0);
  const auto imageWrites = [&] {
    const std::vector<std::string> lines = ReadLines(dir.File("record"));
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.substr(2, 2) == "82"; });
  };
  const auto reached = [&] {
    switch (moment) {
      case Moment::HandOver:
        return imageWrites() >= 1;
      case Moment::FirstBlock:
        return imageWrites() >= 2;
      case Moment::MiddleBlock:
        return imageWrites() >= 1 + kBlocks / 2;
      case Moment::LastBlock:
        return imageWrites() >= 1 + kBlocks;
      case Moment::ConfirmationWait:
        return ReadTextFile(dir.File("err")).find("waiting for the controller to come back") !=
               std::string::npos;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(reached, 30));
  for (const int signal : sending.sent) {
    kill(harness, signal);
    // One at a time, as a user pressing Ctrl-C again would.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int code = WaitProcess(harness, 60);
  const std::string err = ReadTextFile(dir.File("err"));
  const std::vector<std::string> record = ReadLines(dir.File("record"));
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back(), FlashLine(file));
  if (moment == Moment::ConfirmationWait) {
    EXPECT_EQ(code, 128 + sending.sent.front()) << err;
    return;
  }
  EXPECT_EQ(code, kExitDone) << err;
  std::size_t notices = 0;
  const std::string notice = "velt4on-cli: the update will finish first, then the program ends\n";
  for (std::size_t at = err.find(notice); at != std::string::npos; at = err.find(notice, at + 1)) {
    ++notices;
  }
  EXPECT_EQ(notices, sending.sent.size()) << err;
  const CliRun run{code, ReadTextFile(dir.File("out")), err, record, {record}};
  EXPECT_FALSE(Json(run)["confirmed"].toBool());
}

// A reader of the program's output that leaves early (the everyday `| head`): the update goes on to its
// confirmed end with the flash exact, and the exit code is the update's, not a signal's.
struct LeavingReaderCase {
  const char* name;
  const char* streams;  // the command's, which writes its exit code elsewhere
  const char* reader;
};

class CliOutputReaderLeaves : public ::testing::TestWithParam<LeavingReaderCase> {};

TEST_P(CliOutputReaderLeaves, EndsNoUpdate) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 4000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const std::string script =
      std::string("{ \"$0\" --timeout 60 --record \"$1\" --mode loader --latency-ms 1 ") +
      "--boot-after-ms 800 -- \"$2\" update \"$3\" " + GetParam().streams + "; echo $? >\"$4\"; } | " +
      GetParam().reader + " >/dev/null";
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", script, SimPath(), dir.File("record"), VELT4ON_CLI_PATH,
                        dir.File("new.LDR"), dir.File("code")},
                       {}, 90),
            0);
  EXPECT_EQ(ReadLines(dir.File("code")), std::vector<std::string>{std::to_string(kExitDone)});
  const std::vector<std::string> record = ReadLines(dir.File("record"));
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back(), FlashLine(file));
}

INSTANTIATE_TEST_SUITE_P(Cli, CliOutputReaderLeaves,
                         ::testing::Values(LeavingReaderCase{"BothStreamsAfterThreeLines", "</dev/null 2>&1",
                                                             "head -n 3"},
                                           LeavingReaderCase{"StandardOutputBeforeTheResult",
                                                             "--json </dev/null 2>/dev/null", "head -c 0"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A second velt4on-cli asking for the controller while the first writes it is refused with exit 10, and
// sends nothing that could take the first one's replies: the update completes with the flash exact.
TEST(CliOverHidraw, ASecondCommandDuringAnUpdateIsRefusedAndTheUpdateCompletes) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 4000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  // The test itself runs under the harness, so that both commands meet the same controller.
  if (!UnderSim()) {
    ASSERT_EQ(RunCurrentTestUnderSim({"--mode", "loader", "--latency-ms", "3", "--boot-after-ms", "60000",
                                      "--record", dir.File("record")}),
              0);
    const std::vector<std::string> record = ReadLines(dir.File("record"));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), FlashLine(file));
    return;
  }
  NoteTestRanUnderSim();
  const std::string log = dir.File("exchange.log");
  const pid_t update =
      StartProcess({VELT4ON_CLI_PATH, "update", dir.File("new.LDR"), "--no-wait", "--log", log});
  ASSERT_GT(update, 0);
  // Under way once blocks go out: the exchange log has a line for each.
  ASSERT_TRUE(
      WaitUntil([&] { return ReadTextFile(log).find("> CMD:82 OFFSET:0064") != std::string::npos; }, 30));
  EXPECT_EQ(RunProcess({VELT4ON_CLI_PATH, "info"}, {}, 30), kExitControllerInUse);
  EXPECT_EQ(WaitProcess(update, 60), kExitDone);
}

// Each testbed makes its controller's node a device node of its own (as root): a lock on one testbed's
// controller leaves the controller of another testbed run at the same time free, as on two machines.
TEST(CliOverHidraw, TwoTestbedsDoNotShareTheControllersLock) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root makes device nodes; elsewhere the testbeds share one lock";
  }
  if (!UnderSim()) {
    ASSERT_EQ(RunCurrentTestUnderSim({}), 0);
    return;
  }
  NoteTestRanUnderSim();
  NodeLock held("/dev/hidraw0");
  ASSERT_EQ(held.TryLock(), DeviceClaim::Taken);
  EXPECT_EQ(RunProcess({VELT4ON_CLI_PATH, "info"}, {}, 30), kExitControllerInUse);
  // Another testbed, its program outside this one's preload.
  EXPECT_EQ(RunProcess({"env", "-u", "LD_PRELOAD", "-u", "UMOCKDEV_DIR", SimPath(), "--timeout", "30", "--",
                        VELT4ON_CLI_PATH, "info"},
                       {}, 60),
            kExitDone);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliTransferSignals,
    ::testing::Combine(::testing::Values(TransferSignalCase{"Interrupt", {SIGINT}},
                                         TransferSignalCase{"InterruptTwice", {SIGINT, SIGINT}},
                                         TransferSignalCase{"Terminate", {SIGTERM}},
                                         TransferSignalCase{"HangUp", {SIGHUP}},
                                         TransferSignalCase{"Quit", {SIGQUIT}}),
                       ::testing::Values(Moment::HandOver, Moment::FirstBlock, Moment::MiddleBlock,
                                         Moment::LastBlock, Moment::ConfirmationWait)),
    [](const auto& testCase) {
      return std::string(std::get<0>(testCase.param).name) + MomentName(std::get<1>(testCase.param));
    });

}  // namespace
