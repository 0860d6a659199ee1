// velt4on-cli's commands end to end in process: what each prints, its exit code, and what reached the
// controllers.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QJsonArray>
#include <fstream>
#include <sstream>

#include "CliRig.h"
#include "cli/ExitCodes.h"
#include "cli/TerminalText.h"

namespace {

// The fields not set here keep the emulator's defaults, which the tests rely on: application
// version 1.00, device code 7 and device type 2, as the list test below shows.
ControllerConfig WithSerial(std::uint32_t serial, ControllerMode mode = ControllerMode::Application) {
  ControllerConfig config;
  config.serialNumber = serial;
  config.mode = mode;
  return config;
}

// Version 101 stands for 1.01, one step above the 1.00 of a default controller, so an update needs
// no question. The image is 1000 bytes. Tests call this again to get the expected flash, so each
// call has to build the same bytes.
UpdateFileBuilder NewerFile() {
  return UpdateFileBuilder::ForVersion(101, 1000);
}

// How often `text` occurs in `in`.
std::size_t Occurrences(const std::string& in, const std::string& text) {
  std::size_t count = 0;
  // The search resumes behind each match, so overlapping matches count once: "aa" occurs twice in
  // "aaaa". The text must not be empty, because the step is its length and the loop would stand
  // still.
  for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

TEST(CliUsage, AMistakeIsOneLineAndAHint) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"list", "--force"}), kExitUsage);
  EXPECT_EQ(rig.err, "velt4on-cli: unknown option \"--force\"\nTry 'velt4on-cli --help'\n");
  EXPECT_TRUE(rig.out.empty()) << rig.out;
  // The language option already applies to a mistake in the same command line. It is accepted both
  // joined with "=" and, as in other tests here, as two arguments. The exact comparison of err
  // also shows that each Run starts with empty output.
  EXPECT_EQ(rig.Run({"update", "--lang=ru"}), kExitUsage);
  EXPECT_EQ(rig.err, "velt4on-cli: команде update нужен файл\nПопробуйте 'velt4on-cli --help'\n");
}

TEST(CliUsage, EachCommandHasItsOwnHelp) {
  CliRig rig;
  ASSERT_EQ(rig.Run({"update", "--help"}), kExitDone);
  const std::string help = rig.out;
  // A reverse search limited to position 0 can match only at the beginning, so this asks whether
  // the help starts with the usage line.
  EXPECT_EQ(help.rfind("Usage: velt4on-cli update FILE [OPTIONS]\n", 0), 0u) << help;
  EXPECT_NE(help.find("--allow-reinstall"), std::string::npos) << help;
  ASSERT_EQ(rig.Run({"help", "update"}), kExitDone);
  // Both ways of asking must give the same text to the byte.
  EXPECT_EQ(rig.out, help);
  ASSERT_EQ(rig.Run({"reset", "-h"}), kExitDone);
  // The option belongs to update alone, so the help of reset must not mention it.
  EXPECT_EQ(rig.out.find("--allow-reinstall"), std::string::npos) << rig.out;
  ASSERT_EQ(rig.Run({"help"}), kExitDone);
  EXPECT_NE(rig.out.find("Exit codes:"), std::string::npos) << rig.out;
  EXPECT_TRUE(rig.err.empty()) << rig.err;
}

TEST(CliList, AnEmptyBusIsAnEmptyListAndNotAFailure) {
  CliRig rig;
  // A script can tell an empty bus from an error by the exit code: list ends with 0 here, while
  // info and reset on the same bus end with kExitNoController.
  EXPECT_EQ(rig.Run({"list", "--json"}), kExitDone);
  const QJsonObject json = rig.Json();
  EXPECT_TRUE(json["controllers"].toArray().isEmpty());
  EXPECT_EQ(json["exitCode"].toInt(), 0);
  EXPECT_EQ(rig.Run({"list"}), kExitDone);
  EXPECT_EQ(rig.out, "no controller attached\n");
}

TEST(CliList, EveryControllerWithItsIdentityAndFirmware) {
  CliRig rig;
  rig.Add(WithSerial(11));
  ControllerConfig loader = WithSerial(22, ControllerMode::Loader);
  // Version 0 means that no application is loaded. It is printed as null in the JSON and in words
  // in the text, not as "0.00".
  loader.applicationVersion = 0;
  rig.Add(loader);
  ASSERT_EQ(rig.Run({"list", "--json"}), kExitDone);
  const QJsonArray controllers = rig.Json()["controllers"].toArray();
  // The size is asserted before the elements are used. Controllers come in the order they were
  // added, as sim-0 and sim-1.
  ASSERT_EQ(controllers.size(), 2);
  const QJsonObject first = controllers[0].toObject();
  EXPECT_EQ(first["path"].toString(), "sim-0");
  EXPECT_EQ(first["firmware"].toString(), "application");
  EXPECT_EQ(first["name"].toString(), "QOR-NOVRA-APPL");
  // Serial numbers are 32-bit unsigned, so they are read with toInteger: values above 2147483647
  // would not fit the int of toInt.
  EXPECT_EQ(first["serial"].toInteger(), 11);
  EXPECT_EQ(first["loaderVersion"].toString(), "1.05");
  EXPECT_EQ(first["applicationVersion"].toString(), "1.00");
  EXPECT_EQ(first["deviceCode"].toInt(), 7);
  EXPECT_EQ(first["deviceType"].toInt(), 2);
  EXPECT_EQ(first["id"].toString(), "velt4on-11");
  EXPECT_EQ(first["mode"].toString(), "application");
  EXPECT_EQ(first["vendorId"].toString(), "ffff");
  EXPECT_EQ(first["productId"].toString(), "2016");
  EXPECT_EQ(first["manufacturer"].toString(), "QOR");
  EXPECT_EQ(first["product"].toString(), "VELT4ON");
  const QJsonObject second = controllers[1].toObject();
  EXPECT_EQ(second["firmware"].toString(), "loader");
  EXPECT_EQ(second["mode"].toString(), "loader");
  EXPECT_EQ(second["id"].toString(), "velt4on-22");
  EXPECT_EQ(second["serial"].toInteger(), 22);
  EXPECT_TRUE(second["applicationVersion"].isNull());

  ASSERT_EQ(rig.Run({"list"}), kExitDone);
  EXPECT_NE(rig.out.find("sim-0 (application)\n"), std::string::npos) << rig.out;
  EXPECT_NE(rig.out.find("sim-1 (loader)\n"), std::string::npos) << rig.out;
  EXPECT_NE(rig.out.find("The serial number   22\n"), std::string::npos) << rig.out;
  EXPECT_NE(rig.out.find("Application version (application is not loaded)"), std::string::npos) << rig.out;
}

TEST(CliInfo, SeveralControllersNeedASerialNumber) {
  CliRig rig;
  rig.Add(WithSerial(11));
  rig.Add(WithSerial(22));
  EXPECT_EQ(rig.Run({"info"}), kExitSeveralControllers);
  // The error lists each path with its serial number, which is what the user needs for --serial.
  EXPECT_NE(rig.err.find("sim-0: 11\n"), std::string::npos) << rig.err;
  EXPECT_NE(rig.err.find("sim-1: 22\n"), std::string::npos) << rig.err;
  EXPECT_NE(rig.err.find("choose one with --serial"), std::string::npos) << rig.err;

  ASSERT_EQ(rig.Run({"info", "--serial", "22", "--json"}), kExitDone);
  const QJsonObject controller = rig.Json()["controller"].toObject();
  EXPECT_EQ(controller["serial"].toInteger(), 22);
  EXPECT_EQ(controller["path"].toString(), "sim-1");

  // A serial number that matches nothing gives the code for a missing controller, even though two
  // are attached.
  EXPECT_EQ(rig.Run({"info", "--serial", "33"}), kExitNoController);
  EXPECT_NE(rig.err.find("No controller with serial number 33"), std::string::npos) << rig.err;
}

TEST(CliInfo, AControllerThisUserMayNotOpenIsExitEight) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  rig.transport.Device(0).openDenied = true;
  // list fails here as well. That differs from a controller held by another program, which list
  // reports as a line of its output with exit 0.
  for (const char* command : {"list", "info", "reset"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(rig.Run({command}), kExitPermissionDenied);
    EXPECT_NE(rig.err.find("permission"), std::string::npos) << rig.err;
  }
}

// Another program of ours holding the controller: the commands that talk to it end with their own code and
// send it nothing; the list names it as busy.
TEST(CliInUse, AControllerHeldByAnotherProgramIsExitTenAndGetsNothing) {
  CliRig rig;
  EmulatedController& controller = rig.Add(ControllerConfig{});
  rig.transport.Device(0).claimedElsewhere = true;
  // The file is valid and newer, so only the claim can be what stops the update.
  const std::string file = rig.Write("new.LDR", NewerFile());
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"info"}, {"update", file}, {"reset"}}) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(rig.Run(command), kExitControllerInUse);
    // The comparison is exact, so no hint, progress or second message may appear beside the
    // refusal.
    EXPECT_EQ(rig.err, "velt4on-cli: The controller is in use by another program\n");
  }
  EXPECT_EQ(rig.Run({"info", "--json"}), kExitControllerInUse);
  EXPECT_EQ(rig.Json()["result"].toString(), "controller-in-use");
  // Checked after all the commands that talk to a controller and before list. An empty record
  // means they were turned away before sending a single report.
  EXPECT_TRUE(controller.ReceivedReports().empty());
  EXPECT_TRUE(controller.FlashImage().empty());

  EXPECT_EQ(rig.Run({"list"}), kExitDone);
  EXPECT_EQ(rig.out, "sim-0: The controller is in use by another program\n");
}

// The command line holds the controller from the update's first report to the confirmation, through the
// restart into the loader and back: no other program of ours gets a report in between.
TEST(CliUpdate, HoldsTheControllerFromTheFirstReportToTheConfirmation) {
  CliRig rig;
  ControllerConfig config;
  // The controller starts in its application and refuses the hand-over, but the update must still
  // reach the loader and finish.
  config.handover = HandoverStyle::Refuse;
  EmulatedController& controller = rig.Add(config);
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile())}), kExitDone) << rig.err;
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(NewerFile().Build()));
  // Counts reports that arrived while nobody held the claim. One gap around a restart would make
  // it non-zero.
  EXPECT_EQ(rig.transport.unclaimedReports, 0);
  // Taken anew on each handle after a restart, let go once, at the end.
  EXPECT_GE(rig.transport.claimsTaken, 2);
  EXPECT_EQ(rig.transport.claimsLetGo, 1);
}

// The file is read once: swapped for an older version after its check, the update still writes the bytes it
// checked and asked about, and --allow-reinstall does not install the older one.
TEST(CliUpdate, WritesTheBytesItCheckedWhateverHappensToTheFileAfterwards) {
  CliRig rig;
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  // The controller already has the file's version, 1.01, so the update depends on
  // --allow-reinstall. The replacement file is 0.50, which that option does not cover.
  config.applicationVersion = NewerFile().applicationVersion;
  EmulatedController& controller = rig.Add(config);
  const std::string path = rig.Write("new.LDR", NewerFile());
  // Swapped as the controller's first report is answered, after the file's check.
  bool swapped = false;
  // The tick hook is a way into the middle of the run: the command reads the clock as it works,
  // and the first read after a report has reached the controller does the swap. The flag keeps it
  // to one swap.
  rig.console.tickCount = [&] {
    if (!swapped && controller.Traffic().sets > 0) {
      swapped = true;
      EXPECT_TRUE(UpdateFileBuilder::ForVersion(50, 500).WriteTo(path));
    }
    // The rig's own clock still has to be read here, so that the command sees time from the same
    // source as the emulator.
    return rig.env.clock.Read();
  };

  EXPECT_EQ(rig.Run({"update", path, "--allow-reinstall", "--no-wait"}), kExitDone) << rig.err;

  // Without this the test could pass with the file never swapped.
  EXPECT_TRUE(swapped);
  // The two images differ in length, 1000 bytes against 500, as well as in version, so a second
  // read of the file would show in the flash.
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(NewerFile().Build()));
}

TEST(CliInfo, NoControllerIsExitTwoSaidOnceAsListSaysIt) {
  CliRig rig;
  // With --json the message is a field of the object. Without it the same words go to standard
  // error and standard output stays empty.
  EXPECT_EQ(rig.Run({"info", "--json"}), kExitNoController);
  EXPECT_EQ(rig.Json()["error"].toString(), "no controller attached");
  EXPECT_EQ(rig.Run({"info"}), kExitNoController);
  EXPECT_EQ(rig.err, "velt4on-cli: no controller attached\n");
  EXPECT_TRUE(rig.out.empty()) << rig.out;
}

TEST(CliCheck, ReportsSizeChecksumAndHeaderWithoutAController) {
  CliRig rig;
  UpdateFileBuilder file = NewerFile();
  file.serialNumber = 4242;
  file.deviceCode = 9;
  const std::string good = rig.Write("good.LDR", file);
  ASSERT_EQ(rig.Run({"check", good, "--json"}), kExitDone);
  QJsonObject json = rig.Json();
  // The 1000 bytes of image and 10 bytes around it. The same 10 explain the minimum of 11 further
  // down: at least one byte of image is required.
  EXPECT_EQ(json["size"].toInt(), 1010);
  EXPECT_TRUE(json["checksumValid"].toBool());
  EXPECT_EQ(json["header"].toObject()["serial"].toInteger(), 4242);
  EXPECT_EQ(json["header"].toObject()["applicationVersion"].toString(), "1.01");
  EXPECT_EQ(json["header"].toObject()["deviceCode"].toInt(), 9);

  file.breakChecksum = true;
  const std::string broken = rig.Write("broken.LDR", file);
  ASSERT_EQ(rig.Run({"check", broken, "--json"}), kExitFileRejected);
  // A failed check still prints a JSON object, and the header is still decoded, so the user can
  // see which file it is.
  json = rig.Json();
  EXPECT_FALSE(json["checksumValid"].toBool());
  EXPECT_EQ(json["reason"].toString(), "checksum");
  // Only the beginning is compared, because the checksum values that follow depend on the file's
  // content.
  EXPECT_EQ(json["error"].toString().toStdString().rfind(broken + ": checksum mismatch: file says 0x", 0), 0u)
      << rig.out;
  EXPECT_EQ(json["header"].toObject()["serial"].toInteger(), 4242);

  const std::string missing = (rig.Directory() / "missing.LDR").string();
  EXPECT_EQ(rig.Run({"check", missing}), kExitFileRejected);
  EXPECT_EQ(rig.err, "velt4on-cli: " + missing + ": no such file\n");
  EXPECT_TRUE(rig.out.empty()) << rig.out;
  EXPECT_EQ(rig.Run({"check", missing, "--json"}), kExitFileRejected);
  json = rig.Json();
  EXPECT_EQ(json["reason"].toString(), "missing");
  // Nothing could be measured, so the size is left out instead of being given as 0.
  EXPECT_FALSE(json.contains("size")) << rig.out;
  const std::string tiny = (rig.Directory() / "tiny.LDR").string();
  // Three bytes are too few to hold even the fixed part, and the size is reported before any
  // checksum.
  ASSERT_TRUE(WriteFileBytes(tiny, {1, 2, 3}));
  EXPECT_EQ(rig.Run({"check", tiny}), kExitFileRejected);
  EXPECT_EQ(rig.err, "velt4on-cli: " + tiny + ": size 3 is below the minimum of 11 bytes\n");
}

// One update per hand-over style: exit 0 only once the controller runs the new version, the flash exact.
struct StyleCase {
  const char* name;
  ControllerMode mode;
  HandoverStyle handover;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure, where it would otherwise dump the struct's bytes.
void PrintTo(const StyleCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUpdateStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CliUpdateStyles, ConfirmedWithTheFlashExact) {
  CliRig rig;
  ControllerConfig config;
  config.mode = GetParam().mode;
  config.handover = GetParam().handover;
  EmulatedController& controller = rig.Add(config);
  const UpdateFileBuilder file = NewerFile();
  // The JSON goes to standard output alone. Progress stays on standard error, so rig.Json can
  // parse what was printed.
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", file), "--json"}), kExitDone) << rig.err;
  const QJsonObject json = rig.Json();
  EXPECT_TRUE(json["confirmed"].toBool());
  EXPECT_EQ(json["version"].toString(), "1.01");
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
  // The version is asked of the emulator itself, so the confirmation in the JSON is not taken at
  // its word.
  EXPECT_EQ(controller.CurrentInfo().ApplicationVersion(), 101);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliUpdateStyles,
    ::testing::Values(StyleCase{"Loader", ControllerMode::Loader, HandoverStyle::Acknowledge},
                      StyleCase{"AppAcknowledges", ControllerMode::Application, HandoverStyle::Acknowledge},
                      StyleCase{"AppRefuses", ControllerMode::Application, HandoverStyle::Refuse}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliUpdate, PrintsTheNoticeAndTheConfirmationAndLogsTheExchange) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  const std::string log = (rig.Directory() / "exchange.log").string();
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile()), "--log", log}), kExitDone) << rig.err;
  // Standard output holds the result line and nothing else. Progress and the notice of the wait go
  // to standard error.
  EXPECT_EQ(rig.out, "The device is updated to version 1.01\n");
  EXPECT_NE(rig.err.find("Firmware update: 100%\n"), std::string::npos) << rig.err;
  EXPECT_EQ(Occurrences(rig.err, "waiting for the controller to come back…\n"), 1u) << rig.err;
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  // The transfer goes in blocks of 32 bytes. The 33rd therefore starts at offset 32 * 32 = 1024,
  // and it is a short one of 8 bytes.
  EXPECT_NE(text.str().find("> CMD:82 OFFSET:0000 LEN:32"), std::string::npos);
  EXPECT_NE(text.str().find("> CMD:82 OFFSET:1024 LEN:08"), std::string::npos);
  EXPECT_NE(text.str().find("The update file           \"new.LDR\""), std::string::npos);
}

TEST(CliUpdate, NoWaitEndsAfterTheTransferUnconfirmed) {
  CliRig rig;
  EmulatedController& controller = rig.Add(WithSerial(100200, ControllerMode::Loader));
  const UpdateFileBuilder file = NewerFile();
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", file), "--no-wait", "--json"}), kExitDone);
  // Exit 0 here means that the transfer is complete, not that the new version runs. A script has
  // to look at "confirmed" to tell the two apart.
  EXPECT_FALSE(rig.Json()["confirmed"].toBool());
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
}

TEST(CliUpdate, ALoaderThatNeverStartsTheApplicationIsNotConfirmed) {
  CliRig rig;
  ControllerConfig config = WithSerial(100200, ControllerMode::Loader);
  // A minute of quiet is longer than the 10 s the command waits by default, so the wait runs out
  // on the fake clock.
  config.quietBootMs = 60000;
  rig.Add(config);
  EXPECT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile())}), kExitNotConfirmed);
  EXPECT_NE(rig.err.find("did not come back running version 1.01 within 10 s"), std::string::npos) << rig.err;
  // The result line says what is known: the version is written. It must not claim that the device
  // is updated.
  EXPECT_EQ(rig.out, "Version 1.01 is written to the device\n");
}

// The wait after the transfer lasts --timeout: a loader that starts the application some 5.5 s after the
// last block (3 s of quiet, 2.5 s away) is confirmed within 10 s, not within 3.
struct TimeoutCase {
  const char* name;
  // Kept as text because it is passed on as a command-line argument and looked for unchanged in
  // the error message.
  const char* seconds;
  int expected;
};

void PrintTo(const TimeoutCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUpdateTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(CliUpdateTimeout, BoundsTheWaitForTheNewVersion) {
  CliRig rig;
  rig.Add(WithSerial(100200, ControllerMode::Loader));
  const std::uint32_t before = rig.env.clock.now;
  EXPECT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile()), "--timeout", GetParam().seconds}),
            GetParam().expected)
      << rig.err;
  const std::uint32_t limit = static_cast<std::uint32_t>(std::stoul(GetParam().seconds)) * 1000u;
  // Allows 2 s beyond the limit for the transfer and the start: below 5000 ms for a limit of 3 s
  // and below 12000 ms for 10 s. The confirmed case is bounded too, since it must not outlast its
  // limit either.
  EXPECT_LT(rig.env.clock.now - before, limit + 2000u) << "the fake clock's run";
  if (GetParam().expected == kExitNotConfirmed) {
    EXPECT_NE(rig.err.find(std::string("within ") + GetParam().seconds + " s\n"), std::string::npos)
        << rig.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliUpdateTimeout,
                         ::testing::Values(TimeoutCase{"TooShort", "3", kExitNotConfirmed},
                                           TimeoutCase{"LongEnough", "10", kExitDone}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// On a terminal the bar is redrawn in place within its width, from the first block on: a hand-over's wait
// before it leaves no empty bar behind. The wait for the new version is announced once, below the bar.
TEST(CliUpdate, RedrawsTheBarInPlaceAndAnnouncesTheWaitAfterIt) {
  CliRig rig;
  rig.console.errorIsTerminal = true;
  // The width is a hook and not a plain value, so the command asks for it. A width of 60 leaves 59
  // columns for the bar, as the last column stays free.
  rig.console.columns = [] { return std::size_t{60}; };
  ControllerConfig config;
  config.handover = HandoverStyle::Refuse;
  rig.Add(config);
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile()), "--lang", "ru"}), kExitDone) << rig.err;
  const std::size_t barStart = rig.err.find("\rОбновление программного обеспечения [");
  ASSERT_NE(barStart, std::string::npos) << rig.err;
  // No percentage may come before the first drawing: that would be progress printed outside the
  // bar.
  EXPECT_EQ(rig.err.substr(0, barStart).find('%'), std::string::npos) << rig.err;
  const std::string back = "ожидание возвращения контроллера…\n";
  EXPECT_EQ(Occurrences(rig.err, back), 1u) << rig.err;
  const std::size_t barEnd = rig.err.find("100%\n");
  ASSERT_NE(barEnd, std::string::npos) << rig.err;
  // "100%" and its line end are 5 bytes, so the notice has to follow the finished bar directly,
  // with no blank line or further drawing between.
  EXPECT_EQ(rig.err.find(back), barEnd + 5) << rig.err;
  // Every drawing of the bar starts at the line's beginning and fits 59 columns.
  const std::string bar = rig.err.substr(barStart, barEnd + 4 - barStart);
  std::size_t drawings = 0;
  for (std::size_t start = 0; start < bar.size();) {
    // The search begins one past the drawing's own carriage return, otherwise it would find that
    // one again. The last drawing has no successor and runs to the end of the string.
    std::size_t end = bar.find('\r', start + 1);
    end = end == std::string::npos ? bar.size() : end;
    const std::string drawing = bar.substr(start + 1, end - start - 1);
    // Width is measured in columns and not in bytes: a Cyrillic letter takes two bytes in UTF-8
    // but one column.
    EXPECT_LE(DisplayColumns(drawing), 59u) << drawing;
    EXPECT_EQ(drawing.find('\n'), std::string::npos) << drawing;
    ++drawings;
    start = end;
  }
  EXPECT_GT(drawings, 2u) << bar;
  EXPECT_NE(bar.find("\rОбновление программного обеспечения [################] 100%"), std::string::npos)
      << bar;
  EXPECT_EQ(rig.out, "Устройство обновлено до версии 1.01\n");
}

// An application that acknowledges the hand-over and restarts is waited for until its loader answers: the
// wait is said once, before the transfer's lines.
TEST(CliUpdate, AnAcknowledgedHandOverSaysOnceThatItWaitsForTheLoader) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile())}), kExitDone) << rig.err;
  const std::string wait = "waiting for the controller to restart into its loader…\n";
  ASSERT_EQ(rig.err.find(wait), 0u) << rig.err;
  EXPECT_EQ(rig.err.find(wait, 1), std::string::npos) << rig.err;
  // Off a terminal the progress is printed as whole lines, and the first one must follow the
  // notice directly.
  EXPECT_EQ(rig.err.find("Firmware update: 0%\n"), wait.size()) << rig.err;
}

TEST(CliUpdate, SameVersionIsAskedOnATerminalAndRefusedWithoutOne) {
  const UpdateFileBuilder same = UpdateFileBuilder::ForVersion(100, 1000);
  {
    CliRig rig;
    EmulatedController& controller = rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same)}), kExitDeclined);
    EXPECT_NE(rig.err.find("No terminal to answer on (--allow-reinstall or --yes installs without asking)\n"),
              std::string::npos)
        << rig.err;
    EXPECT_NE(
        rig.err.find("velt4on-cli: declined: the file's version 1.00 is the same as the controller's\n"),
        std::string::npos)
        << rig.err;
    // With no terminal the command decides by itself. It must not call the question hook, where a
    // script would wait for an answer that cannot come.
    EXPECT_EQ(rig.questions, 0);
    EXPECT_TRUE(controller.FlashImage().empty());
  }
  // Each answer gets its own rig, since the controller is changed by the accepted run.
  for (const auto& [answer, expected] : {std::pair{"n", kExitDeclined}, std::pair{"y", kExitDone}}) {
    SCOPED_TRACE(answer);
    CliRig rig;
    rig.console.interactive = true;
    rig.answers = {answer};
    rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same)}), expected);
    EXPECT_EQ(rig.questions, 1);
    EXPECT_NE(rig.err.find("same version as in the device: Continue? [y/N] "), std::string::npos) << rig.err;
    // The two sides are compared as truth values: the line has to be there after "n" and must not
    // be there after "y".
    EXPECT_EQ(rig.err.find("declined:") != std::string::npos, expected == kExitDeclined) << rig.err;
  }
  {
    CliRig rig;
    EmulatedController& controller = rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same), "--yes"}), kExitDone) << rig.err;
    EXPECT_EQ(controller.FlashImage(), ExpectedFlash(same.Build()));
  }
}

// Which option installs which version without a question, and the question's line when one does.
struct AllowCase {
  const char* name;
  std::uint16_t fileVersion;  // the controller runs 1.00
  // Given on the command line as it stands. It has to be a single argument.
  const char* option;
  int expected;
};

void PrintTo(const AllowCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUpdateAllowed : public ::testing::TestWithParam<AllowCase> {};

TEST_P(CliUpdateAllowed, OnlyByItsOwnOption) {
  CliRig rig;
  EmulatedController& controller = rig.Add(ControllerConfig{});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(GetParam().fileVersion, 1000);
  EXPECT_EQ(rig.Run({"update", rig.Write("f.LDR", file), GetParam().option, "--json"}), GetParam().expected)
      << rig.err;
  const QJsonObject json = rig.Json();
  if (GetParam().expected == kExitDone) {
    EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
    // The question is still shown, with the option that answered it in the place of the answer.
    // The long form is printed even when the short -y was given.
    EXPECT_NE(rig.err.find("Continue? yes (--"), std::string::npos) << rig.err;
    return;
  }
  EXPECT_TRUE(controller.FlashImage().empty());
  // The controller runs 1.00, so 100 is the same version, and the only other value in the table,
  // 99, is an older one.
  const bool same = GetParam().fileVersion == 100;
  EXPECT_EQ(json["reason"].toString(), same ? "same-version" : "older-version");
  EXPECT_EQ(json["controllerVersion"].toString(), "1.00");
  EXPECT_NE(rig.err.find(same ? "(--allow-reinstall or --yes" : "(--allow-older or --yes"), std::string::npos)
      << rig.err;
}

// The two --allow options do not stand in for each other: each is paired here with the version it
// covers and with the one it does not. The forms of --yes are tried once on each kind.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliUpdateAllowed,
    ::testing::Values(AllowCase{"SameByAllowReinstall", 100, "--allow-reinstall", kExitDone},
                      AllowCase{"SameNotByAllowOlder", 100, "--allow-older", kExitDeclined},
                      AllowCase{"OlderByAllowOlder", 99, "--allow-older", kExitDone},
                      AllowCase{"OlderNotByAllowReinstall", 99, "--allow-reinstall", kExitDeclined},
                      AllowCase{"SameByShortYes", 100, "-y", kExitDone},
                      AllowCase{"OlderByAssumeYes", 99, "--assume-yes", kExitDone}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliUpdate, DeclinedOlderVersionSaysBothVersions) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  EXPECT_EQ(rig.Run({"update", rig.Write("old.LDR", UpdateFileBuilder::ForVersion(99, 1000))}),
            kExitDeclined);
  // The count is compared as well as the text, because the message could otherwise come once from
  // the check and once more at the exit.
  EXPECT_EQ(Occurrences(rig.err, "declined: the file's version 0.99 is older than the controller's 1.00\n"),
            1u)
      << rig.err;
  EXPECT_TRUE(rig.out.empty()) << rig.out;
}

// Each way an update is refused or fails ends with the exit code a script sees and the reason in the JSON;
// the message is said once, on standard error.
void ExpectUpdateFails(CliRig& rig, const UpdateFileBuilder& file, int expected, const char* message,
                       const char* reason = nullptr) {
  // The file is written anew for every call under a fixed name, and the expected messages contain
  // that name.
  EXPECT_EQ(rig.Run({"update", rig.Write("f.LDR", file), "--json"}), expected);
  const QJsonObject json = rig.Json();
  EXPECT_NE(json["error"].toString().toStdString().find(message), std::string::npos) << rig.out;
  // The same message must be in the JSON on standard output and exactly once on standard error, so
  // neither reader misses it.
  EXPECT_EQ(Occurrences(rig.err, message), 1u) << rig.err;
  // Some failures are checked by code and message alone. They leave the reason out, and null skips
  // the comparison.
  if (reason != nullptr) {
    EXPECT_EQ(json["reason"].toString().toStdString(), reason) << rig.out;
  }
}

// A file that is not for the attached controller is turned away with nothing written.
struct RejectedFileCase {
  const char* name;
  // A plain function pointer is enough, because the lambdas in the table capture nothing. Each one
  // changes a single field of an otherwise acceptable file, so the rejection has one cause.
  void (*spoil)(UpdateFileBuilder& file);
  int expected;
  const char* message;
  const char* reason;
};

void PrintTo(const RejectedFileCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUpdateRejectedFile : public ::testing::TestWithParam<RejectedFileCase> {};

TEST_P(CliUpdateRejectedFile, EndsWithItsExitCodeAndNothingWritten) {
  CliRig rig;
  // The controller is in its loader already, so nothing but the check of the file stands between
  // the command and the flash.
  EmulatedController& controller = rig.Add(WithSerial(100200, ControllerMode::Loader));
  UpdateFileBuilder file = NewerFile();
  GetParam().spoil(file);
  ExpectUpdateFails(rig, file, GetParam().expected, GetParam().message, GetParam().reason);
  EXPECT_TRUE(controller.FlashImage().empty());
}

// Damage and a wrong serial number end with kExitFileRejected, a wrong device code or type with
// kExitNotForController. The default controller has code 7 and type 2, so 8 and 3 do not match.
// Clearing the image leaves 10 bytes, one below the minimum.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliUpdateRejectedFile,
    ::testing::Values(
        RejectedFileCase{"BrokenChecksum", [](UpdateFileBuilder& file) { file.breakChecksum = true; },
                         kExitFileRejected, "f.LDR: checksum mismatch: file says 0x", "checksum"},
        RejectedFileCase{"OtherSerial", [](UpdateFileBuilder& file) { file.serialNumber = 1; },
                         kExitFileRejected,
                         "f.LDR: the file is for serial number 1, the controller's is 100200", "serial"},
        RejectedFileCase{"NoImage", [](UpdateFileBuilder& file) { file.image.clear(); }, kExitFileRejected,
                         "f.LDR: size 10 is below the minimum of 11 bytes", "too-small"},
        RejectedFileCase{"OtherDeviceCode", [](UpdateFileBuilder& file) { file.deviceCode = 8; },
                         kExitNotForController, "not for this device", "device-code"},
        RejectedFileCase{"OtherType", [](UpdateFileBuilder& file) { file.deviceType = 3; },
                         kExitNotForController, "not for this type of device", "device-type"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliUpdateFailure, NoController) {
  CliRig rig;
  ExpectUpdateFails(rig, NewerFile(), kExitNoController, "no controller attached");
}

TEST(CliUpdateFailure, AFileThatIsNotThereIsSaidBeforeTheMissingController) {
  CliRig rig;
  const std::string missing = (rig.Directory() / "gone.LDR").string();
  // The bus is empty as well, so the exit code shows which of the two problems is looked at first.
  EXPECT_EQ(rig.Run({"update", missing, "--json"}), kExitFileRejected);
  EXPECT_EQ(rig.Json()["reason"].toString(), "missing");
  EXPECT_EQ(rig.err, "velt4on-cli: " + missing + ": no such file\n");
  EXPECT_EQ(rig.Run({"update", rig.Directory().string()}), kExitFileRejected);
  EXPECT_EQ(rig.err, "velt4on-cli: " + rig.Directory().string() + ": is a directory\n");
}

#ifndef _WIN32
// A pipe or a device is named for what it is, before anything is read from it and before the controller is
// looked for; so is an empty file name, as a slip in the command line.
TEST(CliUpdateFailure, WhatIsNotAFileIsSaidBeforeTheMissingController) {
  CliRig rig;
  const std::string pipe = (rig.Directory() / "pipe.LDR").string();
  // Opening a pipe for reading blocks until a writer comes, and /dev/zero never ends. The kind of
  // file must be known before it is opened, or the command would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(rig.Run({"update", path, "--json"}), kExitFileRejected);
    EXPECT_EQ(rig.Json()["reason"].toString(), "not-regular");
    EXPECT_EQ(rig.err, "velt4on-cli: " + path + ": not a regular file\n");
  }
  // An empty name counts as a mistake in the command line, not as a rejected file, so the code
  // differs from the ones above.
  EXPECT_EQ(rig.Run({"update", "", "-y"}), kExitUsage);
  EXPECT_NE(rig.err.find("empty file name"), std::string::npos) << rig.err;
}
#endif

TEST(CliUpdateFailure, RefusedBlock) {
  CliRig rig;
  // Add returns a reference to the controller inside the rig, so the fault can be set on it
  // directly. The failure has to surface as a failed transfer, not as a version that was never
  // confirmed.
  rig.Add(WithSerial(100200, ControllerMode::Loader)).InjectFault(5, ReportFault::StatusResultError);
  ExpectUpdateFails(rig, NewerFile(), kExitTransferFailed, "Failed to update the firmware: Failed result");
}

TEST(CliUpdate, TheSerialNumberChoosesAmongSeveralControllers) {
  CliRig rig;
  EmulatedController& first = rig.Add(WithSerial(11, ControllerMode::Loader));
  // The chosen one runs its application: it is followed through its restart into the loader and back.
  EmulatedController& second = rig.Add(WithSerial(22, ControllerMode::Application));
  const std::string path = rig.Write("any.LDR", NewerFile());
  // Two controllers and no choice end the run before anything is written. The empty flash checked
  // at the end covers this run as well as the next.
  EXPECT_EQ(rig.Run({"update", path}), kExitSeveralControllers);
  ASSERT_EQ(rig.Run({"update", path, "--serial", "22"}), kExitDone) << rig.err;
  EXPECT_TRUE(first.FlashImage().empty());
  EXPECT_EQ(second.FlashImage(), ExpectedFlash(NewerFile().Build()));
}

TEST(CliReset, ResetsTheControllerOrSaysItIsGone) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"reset"}), kExitNoController);
  // Added to the same rig after the first run, so the next command has to look at the bus again
  // and find it.
  EmulatedController& controller = rig.Add(ControllerConfig{});
  EXPECT_EQ(rig.Run({"reset"}), kExitDone) << rig.err;
  EXPECT_EQ(rig.out, "reset sent\n");
  const std::vector<CommandPacket> reports = controller.ReceivedReports();
  // Stops the test here if nothing was received, since back() on an empty vector is undefined.
  ASSERT_FALSE(reports.empty());
  // Other reports may come before the reset, so only the last one is compared. It carries the
  // reset command with the write flag set.
  EXPECT_EQ(reports.back()[kPacketCommand], CommandReset | kWriteFlag);
}

TEST(CliLanguage, MessagesFollowLangOption) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"info", "--lang", "ru"}), kExitNoController);
  EXPECT_NE(rig.err.find("контроллер не подключён"), std::string::npos) << rig.err;
  // The second run follows a Russian one, so it also shows that the language is chosen anew each
  // time and does not stay from the run before.
  EXPECT_EQ(rig.Run({"info", "--lang", "en"}), kExitNoController);
  EXPECT_NE(rig.err.find("no controller attached"), std::string::npos) << rig.err;
}

}  // namespace
