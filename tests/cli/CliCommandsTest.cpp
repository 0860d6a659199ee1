// velt4on-cli's commands end to end in process: what each prints, its exit code, and what reached the
// controllers.
#include <QJsonArray>
#include <fstream>
#include <sstream>

#include "CliRig.h"
#include "cli/ExitCodes.h"

namespace {

ControllerConfig WithSerial(std::uint32_t serial, ControllerMode mode = ControllerMode::Application) {
  ControllerConfig config;
  config.serialNumber = serial;
  config.mode = mode;
  return config;
}

UpdateFileBuilder NewerFile() {
  return UpdateFileBuilder::ForVersion(101, 1000);
}

TEST(CliList, AnEmptyBusIsAnEmptyListAndNotAFailure) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"list", "--json"}), kExitDone);
  const QJsonObject json = rig.Json();
  EXPECT_TRUE(json["controllers"].toArray().isEmpty());
  EXPECT_EQ(json["exitCode"].toInt(), 0);
  EXPECT_EQ(rig.Run({"list"}), kExitDone);
  EXPECT_EQ(rig.out, "No controllers found\n");
}

TEST(CliList, EveryControllerWithItsIdentityAndFirmware) {
  CliRig rig;
  rig.Add(WithSerial(11));
  ControllerConfig loader = WithSerial(22, ControllerMode::Loader);
  loader.applicationVersion = 0;
  rig.Add(loader);
  ASSERT_EQ(rig.Run({"list", "--json"}), kExitDone);
  const QJsonArray controllers = rig.Json()["controllers"].toArray();
  ASSERT_EQ(controllers.size(), 2);
  const QJsonObject first = controllers[0].toObject();
  EXPECT_EQ(first["path"].toString(), "sim-0");
  EXPECT_EQ(first["firmware"].toString(), "application");
  EXPECT_EQ(first["name"].toString(), "QOR-NOVRA-APPL");
  EXPECT_EQ(first["serial"].toInteger(), 11);
  EXPECT_EQ(first["loaderVersion"].toString(), "1.05");
  EXPECT_EQ(first["applicationVersion"].toString(), "1.00");
  EXPECT_EQ(first["deviceCode"].toInt(), 7);
  EXPECT_EQ(first["deviceType"].toInt(), 2);
  const QJsonObject second = controllers[1].toObject();
  EXPECT_EQ(second["firmware"].toString(), "loader");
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
  EXPECT_NE(rig.err.find("sim-0: 11\n"), std::string::npos) << rig.err;
  EXPECT_NE(rig.err.find("sim-1: 22\n"), std::string::npos) << rig.err;
  EXPECT_NE(rig.err.find("choose one with --serial"), std::string::npos) << rig.err;

  ASSERT_EQ(rig.Run({"info", "--serial", "22", "--json"}), kExitDone);
  const QJsonObject controller = rig.Json()["controller"].toObject();
  EXPECT_EQ(controller["serial"].toInteger(), 22);
  EXPECT_EQ(controller["path"].toString(), "sim-1");

  EXPECT_EQ(rig.Run({"info", "--serial", "33"}), kExitNoController);
  EXPECT_NE(rig.err.find("No controller with serial number 33"), std::string::npos) << rig.err;
}

TEST(CliInfo, AControllerThisUserMayNotOpenIsExitEight) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  rig.transport.Device(0).openDenied = true;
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
  const std::string file = rig.Write("new.LDR", NewerFile());
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"info"}, {"update", file}, {"reset"}}) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(rig.Run(command), kExitControllerInUse);
    EXPECT_EQ(rig.err, "velt4on-cli: The controller is in use by another program\n");
  }
  EXPECT_EQ(rig.Run({"info", "--json"}), kExitControllerInUse);
  EXPECT_EQ(rig.Json()["result"].toString(), "controller-in-use");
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
  config.handover = HandoverStyle::Refuse;
  EmulatedController& controller = rig.Add(config);
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile())}), kExitDone) << rig.err;
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(NewerFile().Build()));
  EXPECT_EQ(rig.transport.unclaimedReports, 0);
  // Taken anew on each handle after a restart, let go once, at the end.
  EXPECT_GE(rig.transport.claimsTaken, 2);
  EXPECT_EQ(rig.transport.claimsLetGo, 1);
}

TEST(CliInfo, NoControllerIsExitTwoWithTheLinkText) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"info", "--json"}), kExitNoController);
  EXPECT_EQ(rig.Json()["error"].toString(), "Controller is disconnected");
}

TEST(CliCheck, ReportsSizeChecksumAndHeaderWithoutAController) {
  CliRig rig;
  UpdateFileBuilder file = NewerFile();
  file.serialNumber = 4242;
  file.deviceCode = 9;
  const std::string good = rig.Write("good.LDR", file);
  ASSERT_EQ(rig.Run({"check", good, "--json"}), kExitDone);
  QJsonObject json = rig.Json();
  EXPECT_EQ(json["size"].toInt(), 1010);
  EXPECT_TRUE(json["checksumValid"].toBool());
  EXPECT_EQ(json["header"].toObject()["serial"].toInteger(), 4242);
  EXPECT_EQ(json["header"].toObject()["applicationVersion"].toString(), "1.01");
  EXPECT_EQ(json["header"].toObject()["deviceCode"].toInt(), 9);

  file.breakChecksum = true;
  const std::string broken = rig.Write("broken.LDR", file);
  ASSERT_EQ(rig.Run({"check", broken, "--json"}), kExitFileRejected);
  json = rig.Json();
  EXPECT_FALSE(json["checksumValid"].toBool());
  EXPECT_EQ(json["error"].toString(), "Error in file \"broken.LDR\"");

  EXPECT_EQ(rig.Run({"check", (rig.Directory() / "missing.LDR").string()}), kExitFileRejected);
  EXPECT_NE(rig.err.find("Error opening file \"missing.LDR\""), std::string::npos) << rig.err;
  const std::string tiny = (rig.Directory() / "tiny.LDR").string();
  ASSERT_TRUE(WriteFileBytes(tiny, {1, 2, 3}));
  EXPECT_EQ(rig.Run({"check", tiny}), kExitFileRejected);
  EXPECT_NE(rig.err.find("Error file size \"tiny.LDR\""), std::string::npos) << rig.err;
}

// One update per hand-over style: exit 0 only once the controller runs the new version, the flash exact.
struct StyleCase {
  const char* name;
  ControllerMode mode;
  HandoverStyle handover;
};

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
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", file), "--json"}), kExitDone) << rig.err;
  const QJsonObject json = rig.Json();
  EXPECT_TRUE(json["confirmed"].toBool());
  EXPECT_EQ(json["version"].toString(), "1.01");
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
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
  EXPECT_EQ(rig.out, "The device is updated to version 1.01\nConfirmed: the controller runs version 1.01\n");
  EXPECT_NE(rig.err.find("Firmware update: 100%\n"), std::string::npos) << rig.err;
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("> CMD:82 OFFSET:0000 LEN:32"), std::string::npos);
  EXPECT_NE(text.str().find("> CMD:82 OFFSET:1024 LEN:08"), std::string::npos);
  EXPECT_NE(text.str().find("The update file           \"new.LDR\""), std::string::npos);
}

TEST(CliUpdate, NoWaitEndsAfterTheTransferUnconfirmed) {
  CliRig rig;
  EmulatedController& controller = rig.Add(WithSerial(100200, ControllerMode::Loader));
  const UpdateFileBuilder file = NewerFile();
  ASSERT_EQ(rig.Run({"update", rig.Write("new.LDR", file), "--no-wait", "--json"}), kExitDone);
  EXPECT_FALSE(rig.Json()["confirmed"].toBool());
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
}

TEST(CliUpdate, ALoaderThatNeverStartsTheApplicationIsNotConfirmed) {
  CliRig rig;
  ControllerConfig config = WithSerial(100200, ControllerMode::Loader);
  config.quietBootMs = 60000;
  rig.Add(config);
  EXPECT_EQ(rig.Run({"update", rig.Write("new.LDR", NewerFile())}), kExitNotConfirmed);
  EXPECT_NE(rig.err.find("did not come back running version 1.01 within 10 s"), std::string::npos) << rig.err;
}

TEST(CliUpdate, SameVersionIsAskedOnATerminalAndRefusedWithoutOne) {
  const UpdateFileBuilder same = UpdateFileBuilder::ForVersion(100, 1000);
  {
    CliRig rig;
    EmulatedController& controller = rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same)}), kExitDeclined);
    EXPECT_NE(rig.err.find("declined (confirm with --yes)"), std::string::npos) << rig.err;
    EXPECT_EQ(rig.questions, 0);
    EXPECT_TRUE(controller.FlashImage().empty());
  }
  for (const auto& [answer, expected] : {std::pair{"n", kExitDeclined}, std::pair{"y", kExitDone}}) {
    SCOPED_TRACE(answer);
    CliRig rig;
    rig.console.interactive = true;
    rig.answers = {answer};
    rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same)}), expected);
    EXPECT_EQ(rig.questions, 1);
    EXPECT_NE(rig.err.find("same version as in the device: Continue? [y/N] "), std::string::npos) << rig.err;
  }
  {
    CliRig rig;
    EmulatedController& controller = rig.Add(ControllerConfig{});
    EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same), "--yes"}), kExitDone) << rig.err;
    EXPECT_EQ(controller.FlashImage(), ExpectedFlash(same.Build()));
  }
}

// Each way an update is refused or fails ends with the exit code a script sees and the reason in the JSON.
void ExpectUpdateFails(CliRig& rig, const UpdateFileBuilder& file, int expected, const char* message) {
  EXPECT_EQ(rig.Run({"update", rig.Write("f.LDR", file), "--json"}), expected);
  EXPECT_NE(rig.Json()["error"].toString().toStdString().find(message), std::string::npos) << rig.out;
}

// A file that is not for the attached controller is turned away with nothing written.
struct RejectedFileCase {
  const char* name;
  void (*spoil)(UpdateFileBuilder& file);
  int expected;
  const char* message;
};

void PrintTo(const RejectedFileCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUpdateRejectedFile : public ::testing::TestWithParam<RejectedFileCase> {};

TEST_P(CliUpdateRejectedFile, EndsWithItsExitCodeAndNothingWritten) {
  CliRig rig;
  EmulatedController& controller = rig.Add(WithSerial(100200, ControllerMode::Loader));
  UpdateFileBuilder file = NewerFile();
  GetParam().spoil(file);
  ExpectUpdateFails(rig, file, GetParam().expected, GetParam().message);
  EXPECT_TRUE(controller.FlashImage().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliUpdateRejectedFile,
    ::testing::Values(RejectedFileCase{"BrokenChecksum",
                                       [](UpdateFileBuilder& file) { file.breakChecksum = true; },
                                       kExitFileRejected, "Error in file"},
                      RejectedFileCase{"OtherSerial", [](UpdateFileBuilder& file) { file.serialNumber = 1; },
                                       kExitFileRejected, "No update for this serial number"},
                      RejectedFileCase{"OtherDeviceCode",
                                       [](UpdateFileBuilder& file) { file.deviceCode = 8; },
                                       kExitNotForController, "not for this device"},
                      RejectedFileCase{"OtherType", [](UpdateFileBuilder& file) { file.deviceType = 3; },
                                       kExitNotForController, "not for this type of device"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliUpdateFailure, NoController) {
  CliRig rig;
  ExpectUpdateFails(rig, NewerFile(), kExitNoController, "Controller is disconnected");
}

TEST(CliUpdateFailure, RefusedBlock) {
  CliRig rig;
  rig.Add(WithSerial(100200, ControllerMode::Loader)).InjectFault(5, ReportFault::StatusResultError);
  ExpectUpdateFails(rig, NewerFile(), kExitTransferFailed, "Failed to update the firmware: Failed result");
}

TEST(CliUpdate, TheSerialNumberChoosesAmongSeveralControllers) {
  CliRig rig;
  EmulatedController& first = rig.Add(WithSerial(11, ControllerMode::Loader));
  // The chosen one runs its application: it is followed through its restart into the loader and back.
  EmulatedController& second = rig.Add(WithSerial(22, ControllerMode::Application));
  const std::string path = rig.Write("any.LDR", NewerFile());
  EXPECT_EQ(rig.Run({"update", path}), kExitSeveralControllers);
  ASSERT_EQ(rig.Run({"update", path, "--serial", "22"}), kExitDone) << rig.err;
  EXPECT_TRUE(first.FlashImage().empty());
  EXPECT_EQ(second.FlashImage(), ExpectedFlash(NewerFile().Build()));
}

TEST(CliReset, ResetsTheControllerOrSaysItIsGone) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"reset"}), kExitNoController);
  EmulatedController& controller = rig.Add(ControllerConfig{});
  EXPECT_EQ(rig.Run({"reset"}), kExitDone) << rig.err;
  const std::vector<CommandPacket> reports = controller.ReceivedReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back()[kPacketCommand], CommandReset | kWriteFlag);
}

TEST(CliLanguage, MessagesFollowLangOption) {
  CliRig rig;
  EXPECT_EQ(rig.Run({"info", "--lang", "ru"}), kExitNoController);
  EXPECT_NE(rig.err.find("Контроллер отключен"), std::string::npos) << rig.err;
  EXPECT_EQ(rig.Run({"info", "--lang", "en"}), kExitNoController);
  EXPECT_NE(rig.err.find("Controller is disconnected"), std::string::npos) << rig.err;
}

}  // namespace
