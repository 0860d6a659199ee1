/*
 * Feeds argument lists to ParseHarnessOptions and compares what comes back: the result code, the
 * filled HarnessOptions and, for a refused list, the message. The parsed program is not started,
 * so these tests need no device or preload. The tests of accepted lists follow settings from the
 * plain options into the controller, then into the per-device copies that ServedDevices hands out.
 * Refused lists sit in one table run by a single parameterised test, several of them one step past
 * a limit that an accepted list reaches. Each test builds its own options and message, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "sim/harness/HarnessOptions.h"

namespace {

// The list begins at the first option, with no program name ahead of it. Taking it by value lets a
// test write a braced list and gives the parser a named vector of its own. The options are passed
// through as they are, not reset here.
int Parse(std::vector<std::string> arguments, HarnessOptions& options, std::string& message) {
  return ParseHarnessOptions(arguments, options, message);
}

// Covers both spellings of an option, "--name value" and "--name=value", and the split at the
// first "--", behind which even option-like words belong to the program.
TEST(HarnessOptions, FillsTheControllerAndKeepsTheProgramsArgumentsAsGiven) {
  HarnessOptions options;
  std::string message;
  // The tail repeats "--serial" and "--" on purpose: a parser that went on reading after the first
  // "--" would overwrite the serial number or lose part of the program's arguments.
  ASSERT_EQ(Parse({"--mode",
                   "loader",
                   "--serial",
                   "4294967295",
                   "--app-version=0x0102",
                   "--loader-version",
                   "7",
                   "--device-code",
                   "255",
                   "--device-type",
                   "0",
                   "--handover",
                   "drop",
                   "--restart-ms",
                   "150",
                   "--boot-after-ms",
                   "400",
                   "--boot-check",
                   "checksum",
                   "--keep-flash",
                   "--empty-replies=3",
                   "--latency-ms",
                   "2",
                   "--manufacturer",
                   "qor",
                   "--product",
                   "X,Y",
                   "--decoy",
                   "A,B,C",
                   "--record",
                   "r.txt",
                   "--timeout",
                   "1.5",
                   "--",
                   "prog",
                   "--serial",
                   "--",
                   "x"},
                  options, message),
            kOptionsRun)
      << message;
  const ControllerConfig& controller = options.controller;
  EXPECT_EQ(controller.mode, ControllerMode::Loader);
  // 4294967295 is the largest value 32 bits hold, so this is the top of the accepted range; the
  // SerialTooLarge case uses the next number.
  EXPECT_EQ(controller.serialNumber, 4294967295u);
  // Numbers may be written in hexadecimal: 0x0102 is 258.
  EXPECT_EQ(controller.applicationVersion, 0x0102);
  EXPECT_EQ(controller.loaderVersion, 7);
  EXPECT_EQ(controller.deviceCode, 255);
  EXPECT_EQ(controller.deviceType, 0);
  EXPECT_EQ(controller.handover, HandoverStyle::Drop);
  EXPECT_EQ(controller.restartAwayMs, 150u);
  EXPECT_EQ(controller.quietBootMs, 400u);
  EXPECT_EQ(controller.bootCheck, BootCheck::Checksum);
  // The flag is stored inverted: --keep-flash turns off an erase that is on by default.
  EXPECT_FALSE(controller.eraseOnTransferStart);
  EXPECT_EQ(controller.emptyRepliesBeforeReady, 3u);
  // The option counts milliseconds and the field microseconds, so 2 becomes 2 * 1000 = 2000.
  EXPECT_EQ(controller.reportLatencyUs, 2000u);
  EXPECT_EQ(options.manufacturer, "qor");
  // A comma in a plain --product is part of the text. Inside --device it would separate settings
  // instead.
  EXPECT_EQ(options.product, "X,Y");
  EXPECT_TRUE(options.decoy.present);
  EXPECT_EQ(options.decoy.manufacturer, "A");
  // Only the first comma of --decoy separates: "A,B,C" gives the manufacturer "A" and leaves "B,C"
  // as the product.
  EXPECT_EQ(options.decoy.product, "B,C");
  EXPECT_EQ(options.recordPath, "r.txt");
  EXPECT_DOUBLE_EQ(options.timeoutSeconds, 1.5);
  EXPECT_TRUE(options.devicePresent);
  // Only the first "--" is consumed; the second one reaches the program as an ordinary argument.
  EXPECT_EQ(options.program, (std::vector<std::string>{"prog", "--serial", "--", "x"}));
}

// Pins the values that hold when only a program is given, so a changed default shows up here
// rather than as odd behaviour in tests that rely on it.
TEST(HarnessOptions, DefaultsAreAnApplicationWithTheControllersStrings) {
  HarnessOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--", "prog"}, options, message), kOptionsRun);
  EXPECT_EQ(options.controller.mode, ControllerMode::Application);
  EXPECT_EQ(options.manufacturer, "QOR");
  EXPECT_EQ(options.product, "VELT4ON");
  EXPECT_FALSE(options.decoy.present);
  // Zero marks a time limit that was not given; an explicit --timeout 0 is refused in the table of
  // invalid cases.
  EXPECT_EQ(options.timeoutSeconds, 0);
  EXPECT_EQ(options.controller.bootCheck, BootCheck::None);
  EXPECT_TRUE(options.controller.eraseOnTransferStart);
  EXPECT_EQ(options.controller.emptyRepliesBeforeReady, 0u);
  EXPECT_FALSE(options.stringsForWine);
  // Parses into the object used above. Only the flag just given is checked, so the test does not
  // depend on whether a parse clears earlier settings.
  ASSERT_EQ(Parse({"--no-device", "--", "prog"}, options, message), kOptionsRun);
  EXPECT_FALSE(options.devicePresent);
  ASSERT_EQ(Parse({"--strings-for-wine", "--", "prog"}, options, message), kOptionsRun);
  EXPECT_TRUE(options.stringsForWine);
  // Help needs no "--" and no program, although a list without them is otherwise refused.
  EXPECT_EQ(Parse({"--help"}, options, message), kOptionsHelp);
}

// A fault is written KIND@N, where N is the number of an image write counted from 1. The unplug
// kinds also need a time, as KIND@N:MS.
TEST(HarnessOptions, TakesFaultsOnImageWritesAndListsThemInTheHelp) {
  HarnessOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--fault", "lose-reply@2", "--fault=unplug@5:300", "--fault", "wrong-report-id@0x10",
                   "--fault", "unplug-after@7:0", "--", "prog"},
                  options, message),
            kOptionsRun)
      << message;
  const std::vector<ImageWriteFault>& faults = options.controller.imageWriteFaults;
  // An assertion rather than an expectation, because the lines below index the vector and must not
  // run on a shorter one.
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_EQ(faults[0].write, 2u);
  EXPECT_EQ(faults[0].fault, ReportFault::NoReply);
  EXPECT_EQ(faults[1].write, 5u);
  EXPECT_EQ(faults[1].fault, ReportFault::UnplugBefore);
  EXPECT_EQ(faults[1].unplugMs, 300u);
  // The write number takes hexadecimal too: 0x10 is write 16.
  EXPECT_EQ(faults[2].write, 16u);
  EXPECT_EQ(faults[2].fault, ReportFault::WrongReportId);
  EXPECT_EQ(faults[3].fault, ReportFault::UnplugAfter);
  // A time of 0 ms is valid; the upper limit is probed by UnplugTimeTooLong with 600001.
  EXPECT_EQ(faults[3].unplugMs, 0u);

  // Every kind the parser takes is named in the help, and each one parses.
  const std::string usage = HarnessUsage();
  // unplug and unplug-after are left out because the loop writes "@1" without a time, which those
  // kinds refuse. A new kind without a time belongs in this table.
  const std::pair<const char*, ReportFault> kinds[] = {{"lose-reply", ReportFault::NoReply},
                                                       {"drop-write", ReportFault::DropWrite},
                                                       {"bad-crc", ReportFault::BadChecksum},
                                                       {"long-reply", ReportFault::Length33},
                                                       {"wrong-offset", ReportFault::WrongOffset},
                                                       {"wrong-echo", ReportFault::WrongEcho},
                                                       {"refuse", ReportFault::StatusParamError},
                                                       {"fail", ReportFault::StatusResultError},
                                                       {"wrong-report-id", ReportFault::WrongReportId},
                                                       {"send-fails", ReportFault::FailSend},
                                                       {"get-fails", ReportFault::FailGet}};
  for (const auto& [name, fault] : kinds) {
    SCOPED_TRACE(name);
    // The four spaces before and the one after make the name match as a whole help entry, so
    // "fail" cannot be satisfied by "send-fails". Changing the indentation of the help breaks this
    // check.
    EXPECT_NE(usage.find(std::string("    ") + name + " "), std::string::npos);
    // A new object for each kind: they all use write 1, and a write can carry only one fault.
    HarnessOptions one;
    ASSERT_EQ(Parse({"--fault", std::string(name) + "@1", "--", "prog"}, one, message), kOptionsRun)
        << message;
    ASSERT_EQ(one.controller.imageWriteFaults.size(), 1u);
    EXPECT_EQ(one.controller.imageWriteFaults[0].fault, fault);
  }
  EXPECT_NE(usage.find("unplug@N:MS"), std::string::npos);
  EXPECT_NE(usage.find("--fault KIND@N"), std::string::npos);
}

// `count` devices with serials 1, 2, ... and a program.
std::vector<std::string> ManyDevices(std::size_t count) {
  std::vector<std::string> arguments;
  // Counting from 1 makes each serial equal the device's position, so the last serial equals
  // `count`, which the check at the limit relies on.
  for (std::size_t index = 1; index <= count; ++index) {
    arguments.insert(arguments.end(), {"--device", "serial=" + std::to_string(index)});
  }
  // For a count of 2 the list is --device serial=1 --device serial=2 -- p.
  arguments.insert(arguments.end(), {"--", "p"});
  return arguments;
}

// Plain options act as defaults for each --device, whether they stand before or after it. What one
// device sets for itself does not carry over to the next.
TEST(HarnessOptions, DevicesStartFromThePlainSettingsWhereverTheyStandAndRecordApart) {
  HarnessOptions options;
  std::string message;
  // Adjacent literals join into one argument, so "boot-check=" and "checksum" on the following
  // line form a single setting. A comma added between them would split the device's list into two
  // arguments.
  ASSERT_EQ(Parse({"--device", "serial=100200,mode=loader,app-version=0x102,fault=refuse@3,fault=bad-crc@5",
                   "--latency-ms", "1", "--fault", "lose-reply@7", "--record", "r.txt", "--device",
                   "serial=100201,keep-flash,node-denied,record=own.txt,manufacturer=M,product=P,boot-check="
                   "checksum,handover=drop,restart-ms=20,boot-after-ms=30,empty-replies=2,device-code=9,"
                   "device-type=8,loader-version=7",
                   "--device=serial=100202,latency-ms=0", "--", "prog"},
                  options, message),
            kOptionsRun)
      << message;
  ASSERT_EQ(options.devices.size(), 3u);
  const DeviceOptions& first = options.devices[0];
  EXPECT_EQ(first.controller.serialNumber, 100200u);
  EXPECT_EQ(first.controller.mode, ControllerMode::Loader);
  EXPECT_EQ(first.controller.applicationVersion, 0x102);
  EXPECT_EQ(first.controller.reportLatencyUs, 1000u);  // given after it, still its default
  // Faults add up instead of replacing each other: the plain one on write 7 comes first, then the
  // device's own on writes 3 and 5. The order is that of the settings, not of the write numbers.
  ASSERT_EQ(first.controller.imageWriteFaults.size(), 3u);
  EXPECT_EQ(first.controller.imageWriteFaults[0].write, 7u);
  EXPECT_EQ(first.controller.imageWriteFaults[1].fault, ReportFault::StatusParamError);
  EXPECT_EQ(first.controller.imageWriteFaults[2].fault, ReportFault::BadChecksum);
  // The first device records to the plain file name itself, without a number.
  EXPECT_EQ(first.recordPath, "r.txt");
  EXPECT_FALSE(first.nodeDenied);
  EXPECT_EQ(first.manufacturer, "QOR");

  const DeviceOptions& second = options.devices[1];
  EXPECT_EQ(second.controller.serialNumber, 100201u);
  // The first device's mode=loader has not leaked into this one.
  EXPECT_EQ(second.controller.mode, ControllerMode::Application);
  EXPECT_FALSE(second.controller.eraseOnTransferStart);
  EXPECT_TRUE(second.nodeDenied);
  EXPECT_EQ(second.recordPath, "own.txt");
  EXPECT_EQ(second.manufacturer, "M");
  EXPECT_EQ(second.product, "P");
  EXPECT_EQ(second.controller.bootCheck, BootCheck::Checksum);
  EXPECT_EQ(second.controller.handover, HandoverStyle::Drop);
  EXPECT_EQ(second.controller.restartAwayMs, 20u);
  EXPECT_EQ(second.controller.quietBootMs, 30u);
  EXPECT_EQ(second.controller.emptyRepliesBeforeReady, 2u);
  EXPECT_EQ(second.controller.deviceCode, 9);
  EXPECT_EQ(second.controller.deviceType, 8);
  EXPECT_EQ(second.controller.loaderVersion, 7);
  // Only the plain fault on write 7 is inherited, none of the first device's.
  ASSERT_EQ(second.controller.imageWriteFaults.size(), 1u);

  const DeviceOptions& third = options.devices[2];
  EXPECT_EQ(third.controller.serialNumber, 100202u);
  // An explicit 0 overrides the plain 1 ms, so zero is not mistaken for a setting left out.
  EXPECT_EQ(third.controller.reportLatencyUs, 0u);
  // The suffix is the device's position, not a count of the files sharing the name: the second
  // device has its own file, yet the third still gets ".3".
  EXPECT_EQ(third.recordPath, "r.txt.3");

  // With --device given, the served controllers are those devices in the order of the command
  // line.
  const std::vector<DeviceOptions> served = ServedDevices(options);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[2].controller.serialNumber, 100202u);
  EXPECT_NE(HarnessUsage().find("--device KEY=VALUE[,KEY=VALUE...]"), std::string::npos);

  // The largest accepted number of devices; TooManyDevices in the table tries one more.
  HarnessOptions most;
  ASSERT_EQ(Parse(ManyDevices(kMaxDevices), most, message), kOptionsRun) << message;
  ASSERT_EQ(most.devices.size(), kMaxDevices);
  EXPECT_EQ(most.devices.back().controller.serialNumber, kMaxDevices);
}

// ServedDevices hides the difference between the two ways of describing a controller: without
// --device, it builds one entry from the plain settings.
TEST(HarnessOptions, WithoutDevicesThePlainSettingsAreTheOneControllerOrNone) {
  HarnessOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--serial", "5", "--record", "r.txt", "--", "prog"}, options, message), kOptionsRun);
  EXPECT_TRUE(options.devices.empty());
  std::vector<DeviceOptions> served = ServedDevices(options);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].controller.serialNumber, 5u);
  EXPECT_EQ(served[0].recordPath, "r.txt");

  // An empty result must come from --no-device, since an empty `devices` alone means one plain
  // controller.
  HarnessOptions empty;
  ASSERT_EQ(Parse({"--no-device", "--", "prog"}, empty, message), kOptionsRun);
  EXPECT_TRUE(ServedDevices(empty).empty());
}

// One refused command line. `name` becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct InvalidCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string named;  // what the message must mention
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InvalidCase. PrintToStringParamName builds the test names from its output.
void PrintTo(const InvalidCase& c, std::ostream* out) {
  *out << c.name;
}

class HarnessOptionsInvalid : public testing::TestWithParam<InvalidCase> {};

// The message is searched for a fragment, so its remaining wording may change freely. What the
// options hold after a refusal is not checked.
TEST_P(HarnessOptionsInvalid, AreRejectedWithAMessage) {
  HarnessOptions options;
  std::string message;
  EXPECT_EQ(Parse(GetParam().arguments, options, message), kOptionsInvalid);
  EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
}

// Numeric cases sit just past a limit: 65536 for 16 bits, 256 for 8. MissingValue also lacks a
// program, yet the message must name the option at fault. In DeviceCommaInValue the comma splits
// first, so "B" is read as a key. TwoDevicesOneRecord clashes because device 1 inherits "r" from
// the plain --record while device 2 names it. TooManyDevices spells out 32, so a change of
// kMaxDevices needs a change here too.
INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessOptionsInvalid,
    testing::Values(
        InvalidCase{"Nothing", {}, "no program"}, InvalidCase{"NoDashes", {"--mode", "app"}, "no program"},
        InvalidCase{"NothingAfterDashes", {"--"}, "no program"},
        InvalidCase{"EmptyProgram", {"--", ""}, "no program"},
        InvalidCase{"SerialTooLarge", {"--serial", "4294967296", "--", "p"}, "--serial"},
        InvalidCase{"SerialNegative", {"--serial", "-1", "--", "p"}, "--serial"},
        InvalidCase{"VersionTooLarge", {"--app-version", "65536", "--", "p"}, "--app-version"},
        InvalidCase{"CodeTooLarge", {"--device-code", "256", "--", "p"}, "--device-code"},
        InvalidCase{"TypeWithText", {"--device-type", "1x", "--", "p"}, "--device-type"},
        InvalidCase{"EmptyNumber", {"--loader-version", "", "--", "p"}, "--loader-version"},
        InvalidCase{"HugeLatency", {"--latency-ms", "99999999999999999999", "--", "p"}, "--latency-ms"},
        InvalidCase{"UnknownMode", {"--mode", "boot", "--", "p"}, "--mode"},
        InvalidCase{"UnknownHandover", {"--handover", "ACK", "--", "p"}, "--handover"},
        InvalidCase{"UnknownBootCheck", {"--boot-check", "crc", "--", "p"}, "--boot-check"},
        InvalidCase{"TooManyEmptyReplies", {"--empty-replies", "1001", "--", "p"}, "--empty-replies"},
        InvalidCase{"DecoyWithoutComma", {"--decoy", "nocomma", "--", "p"}, "--decoy"},
        InvalidCase{"TimeoutZero", {"--timeout", "0", "--", "p"}, "--timeout"},
        InvalidCase{"TimeoutNan", {"--timeout", "nan", "--", "p"}, "--timeout"},
        InvalidCase{"TimeoutHuge", {"--timeout", "1e300", "--", "p"}, "--timeout"},
        InvalidCase{"EmptyRecord", {"--record", "", "--", "p"}, "--record"},
        InvalidCase{"MissingValue", {"--serial"}, "--serial needs a value"},
        InvalidCase{"UnknownOption", {"--colour", "red", "--", "p"}, "--colour"},
        InvalidCase{"BareArgument", {"prog"}, "prog"},
        InvalidCase{"FaultUnknownKind", {"--fault", "explode@1", "--", "p"}, "explode@1"},
        InvalidCase{"FaultWithoutWrite", {"--fault", "lose-reply", "--", "p"}, "KIND@N"},
        InvalidCase{"FaultWriteZero", {"--fault", "bad-crc@0", "--", "p"}, "write number"},
        InvalidCase{"FaultWriteText", {"--fault", "bad-crc@x", "--", "p"}, "write number"},
        InvalidCase{"UnplugWithoutTime", {"--fault", "unplug@3", "--", "p"}, "@N:MS"},
        InvalidCase{"UnplugTimeTooLong", {"--fault", "unplug@3:600001", "--", "p"}, "MS"},
        InvalidCase{"TimeOnAnotherKind", {"--fault", "refuse@3:100", "--", "p"}, "write number"},
        InvalidCase{"TwoFaultsOnOneWrite",
                    {"--fault", "refuse@3", "--fault", "fail@3", "--", "p"},
                    "already has a fault"},
        InvalidCase{"FlagWithValue", {"--keep-flash=yes", "--", "p"}, "--keep-flash takes no value"},
        InvalidCase{"EmptyDevice", {"--device", "", "--", "p"}, "--device 1: needs KEY=VALUE"},
        InvalidCase{"DeviceEmptySetting", {"--device", "serial=1,,mode=app", "--", "p"}, "empty setting"},
        InvalidCase{"DeviceTrailingComma", {"--device", "serial=1,", "--", "p"}, "empty setting"},
        InvalidCase{"DeviceUnknownKey",
                    {"--device", "colour=red", "--", "p"},
                    "--device 1: \"colour\" is not a setting of one controller"},
        InvalidCase{"DeviceRunSettingAsKey", {"--device", "timeout=3", "--", "p"}, "\"timeout\" is not"},
        InvalidCase{"DeviceDecoyAsKey", {"--device", "decoy=A", "--", "p"}, "\"decoy\" is not"},
        InvalidCase{
            "DeviceCommaInValue", {"--device", "manufacturer=A,B", "--", "p"}, "\"B\" is not a setting"},
        InvalidCase{"DeviceBadSerial",
                    {"--device", "serial=x", "--", "p"},
                    "--device 1: serial needs a number from 0 to 4294967295, not \"x\""},
        InvalidCase{"SecondDeviceBadMode",
                    {"--device", "serial=1", "--device", "serial=2,mode=boot", "--", "p"},
                    "--device 2: mode is app or loader, not \"boot\""},
        InvalidCase{"DeviceKeyWithoutValue", {"--device", "serial", "--", "p"}, "serial needs a value"},
        InvalidCase{
            "DeviceFlagWithValue", {"--device", "keep-flash=1", "--", "p"}, "keep-flash takes no value"},
        InvalidCase{"DeviceEmptyRecord", {"--device", "record=", "--", "p"}, "record needs a file name"},
        InvalidCase{"DeviceUnplugWithoutTime", {"--device", "fault=unplug@3", "--", "p"}, "@N:MS"},
        InvalidCase{"DeviceFaultOnAPlainFaultsWrite",
                    {"--fault", "refuse@3", "--device", "fault=fail@3", "--", "p"},
                    "--device 1: fault: write 3 already has a fault"},
        InvalidCase{"TwoDevicesOneRecord",
                    {"--record", "r", "--device", "serial=1", "--device", "serial=2,record=r", "--", "p"},
                    "--device 2: its record \"r\" is already device 1's"},
        InvalidCase{"DeviceAndNoDevice",
                    {"--no-device", "--device", "serial=1", "--", "p"},
                    "--device and --no-device exclude each other"},
        InvalidCase{"DeviceWithoutValue", {"--device"}, "--device needs a value"},
        InvalidCase{"TooManyDevices", ManyDevices(kMaxDevices + 1), "at most 32 controllers"}),
    testing::PrintToStringParamName());

}  // namespace
