/*
 * Checks what the user sees while the monitor polls for a controller: status text, log lines,
 * button state and the timer behind the polls. A test attaches, unplugs or blocks an emulated
 * controller, calls PollDevice and compares what env.shell recorded. The connected flag carries
 * state from one poll to the next and decides whether a poll greets, adds dots or reports a loss.
 * Language index 0 selects Russian and 1 English; tests that expect Russian without selecting it
 * need index 0 in force when they start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerRig.h"
#include "lang/Language.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

namespace {

const std::string kConnectRu = "********** Контроллер подключен *********";
const std::string kConnectEn = "******** Controller is connected *************";
const std::string kDisconnectRu = "********** Контроллер отключен **********";
const std::string kDisconnectEn = "******** Controller is disconnected **********";

// Counts UTF-8 characters by skipping continuation bytes, which have the bit pattern 10xxxxxx.
// size() would count each Cyrillic letter twice: kConnectRu holds 19 of them, so it has 60 bytes
// but 41 code points.
std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    count += (c & 0xC0) != 0x80;
  }
  return count;
}

ControllerConfig LoaderConfig() {
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  config.loaderName = "QOR-NOVRA-BOOT";
  config.serialNumber = 123456;
  config.loaderVersion = 105;
  config.applicationVersion = 123;
  return config;
}

class DeviceMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    env.runPollTimer = false;  // the tests drive the poll timer's ticks themselves
    // The seed line shows what a poll does to the log: it survives when nothing is announced or a
    // line is appended, and is gone once a greeting has cleared the log.
    env.shell.log = {"a line written before"};
  }

  EmulatedController& Attach(const ControllerConfig& config) { return rig.Add(config, {"/dev/hidraw0"}); }

  // Members initialise in declaration order, so rig has to stay ahead of the two references that
  // bind to its parts.
  ControllerRig rig;
  LinkTestEnvironment& env = rig.env;
  SimTransport& transport = rig.transport;
};

TEST_F(DeviceMonitorTest, BannersHaveTheirFixedWidths) {
  EXPECT_EQ(CodePoints(kConnectRu), 41u);
  EXPECT_EQ(CodePoints(kDisconnectRu), 41u);
  EXPECT_EQ(CodePoints(kConnectEn), 46u);
  EXPECT_EQ(CodePoints(kDisconnectEn), 46u);
}

TEST_F(DeviceMonitorTest, NoControllerShowsTheResultTextAndLeavesTheLogAlone) {
  for (const auto& [language, expected] : std::vector<std::pair<int, std::string>>{
           {0, "Контроллер отключен"}, {1, "Controller is disconnected"}}) {
    SetLanguageIndex(language);
    EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
    EXPECT_EQ(env.shell.statusText, expected);
    EXPECT_EQ(env.shell.log, std::vector<std::string>{"a line written before"});
    EXPECT_EQ(env.shell.logClears, 0);
    EXPECT_FALSE(rig.monitor.DeviceConnected());
    EXPECT_TRUE(env.shell.pollTimerEnabled);
    EXPECT_EQ(rig.link.PollHoldOff, 0);
  }
}

TEST_F(DeviceMonitorTest, ConnectAnnouncesTheControllerInBothLanguages) {
  Attach(LoaderConfig());
  rig.monitor.PollDevice();
  // The list is the whole log, so the seed line must be gone: a greeting clears the log before it
  // writes its five lines.
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{kConnectRu, "Контроллер        \"QOR-NOVRA-BOOT\"",
                                                     "Серийный номер    123456", "Версия загрузчика 1.05",
                                                     "Версия приложения 1.23"}));
  EXPECT_EQ(env.shell.statusText, "Контроллер \"QOR-NOVRA-BOOT\" подключен");
  EXPECT_TRUE(rig.monitor.DeviceConnected());
  EXPECT_TRUE(env.shell.buttonsEnabled);

  // A language switch clears the flag; the next poll greets the controller again, in English.
  SetLanguageIndex(1);
  rig.monitor.SetDeviceConnected(false);
  rig.monitor.PollDevice();
  EXPECT_EQ(env.shell.logClears, 2);
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{kConnectEn, "Controller          \"QOR-NOVRA-BOOT\"",
                                                     "The serial number   123456", "Boot version        1.05",
                                                     "Application version 1.23"}));
  EXPECT_EQ(env.shell.statusText, "Controller \"QOR-NOVRA-BOOT\" is connected");
}

TEST_F(DeviceMonitorTest, LaterPollsCycleTheDots) {
  Attach(LoaderConfig());
  rig.monitor.PollDevice();
  std::vector<std::size_t> dots;
  // The greeting poll shows no dots, and later poll n shows n mod 11: ten dots at n = 10, none at
  // 11, two at 13. Thirteen polls are enough to cross the wrap.
  for (int i = 0; i < 13; ++i) {
    rig.monitor.PollDevice();
    const std::string& status = env.shell.statusText;
    dots.push_back(status.size() - status.find_last_not_of('.') - 1);
  }
  EXPECT_EQ(dots, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2}));
  EXPECT_EQ(env.shell.logClears, 1);  // the connection lasts: no new greeting
}

TEST_F(DeviceMonitorTest, UnplugAppendsTheDisconnectBannerAndDisablesTheButtons) {
  EmulatedController& controller = Attach(LoaderConfig());
  SetLanguageIndex(1);
  rig.monitor.PollDevice();
  controller.Unplug();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  // Five greeting lines plus the banner; the assertion stops the test before front() and back()
  // could touch an empty log.
  ASSERT_EQ(env.shell.log.size(), 6u);
  EXPECT_EQ(env.shell.log.front(), kConnectEn);
  EXPECT_EQ(env.shell.log.back(), kDisconnectEn);
  EXPECT_EQ(env.shell.statusText, "Controller is disconnected");
  EXPECT_FALSE(rig.monitor.DeviceConnected());
  EXPECT_FALSE(env.shell.buttonsEnabled);

  // Still away: only the status text is refreshed.
  rig.monitor.PollDevice();
  EXPECT_EQ(env.shell.log.size(), 6u);

  // Back: greeted again.
  controller.Plug();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  EXPECT_EQ(env.shell.log.front(), kConnectEn);
  EXPECT_TRUE(env.shell.buttonsEnabled);
}

// The disconnect banner depends on the flag, not on the cable: SetDeviceConnected(false) makes the
// monitor forget the connection, so the next poll has nothing to announce as lost. The log keeps
// the five greeting lines.
TEST_F(DeviceMonitorTest, ClearedFlagWithTheControllerGoneGivesNoDisconnectBanner) {
  EmulatedController& controller = Attach(LoaderConfig());
  rig.monitor.PollDevice();
  rig.monitor.SetDeviceConnected(false);
  controller.Unplug();
  rig.monitor.PollDevice();
  EXPECT_EQ(env.shell.log.size(), 5u);
  EXPECT_EQ(env.shell.controllerEvents, std::vector<bool>{true});  // only the connection was announced
}

struct IdentityCase {
  std::uint16_t application;
  std::uint32_t serial;
  std::uint16_t loader;
  const char* applicationLine;
  const char* serialLine;
  const char* loaderLine;
};

TEST_F(DeviceMonitorTest, IdentityLinesPrintVersionsWithTwoDecimalsAndSerialsInFull) {
  SetLanguageIndex(1);
  // The rows take the edges of the formats: application version 0 prints a text instead of a
  // number, 7 is padded to 0.07, and the largest 16-bit and 32-bit values must not turn negative.
  // Labels are padded so that values start in column 20, counted from 0.
  const IdentityCase cases[] = {
      {0, 1, 100, "Application version (application is not loaded)", "The serial number   1",
       "Boot version        1.00"},
      {7, 4294967295u, 7, "Application version 0.07", "The serial number   4294967295",
       "Boot version        0.07"},
      {1000, 0, 65535, "Application version 10.00", "The serial number   0", "Boot version        655.35"},
  };
  for (const IdentityCase& c : cases) {
    DeviceInfo record;
    record.SetApplicationVersion(c.application);
    record.SetSerialNumber(c.serial);
    record.SetLoaderVersion(c.loader);
    record.SetName("N");
    env.shell.log.clear();
    PrintDeviceInfo(env.shell, record);
    EXPECT_EQ(env.shell.log, (std::vector<std::string>{"Controller          \"N\"", c.serialLine,
                                                       c.loaderLine, c.applicationLine}));
  }
  SetLanguageIndex(0);
  env.shell.log.clear();
  PrintDeviceInfo(env.shell, DeviceInfo{});
  EXPECT_EQ(env.shell.log.back(), "Версия приложения (Приложение не загружено)");
}

TEST_F(DeviceMonitorTest, AcceptedReplyWithoutDataAnnouncesAnEmptyRecord) {
  EmulatedController& controller = Attach(LoaderConfig());
  // The fault answers the first request with a success status and no data. The poll still takes
  // the exchange as good, so the greeting shows an empty name, serial number 0 and no application.
  controller.InjectFault(1, ReportFault::StatusDone);
  SetLanguageIndex(1);
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{kConnectEn, "Controller          \"\"",
                                                     "The serial number   0", "Boot version        0.00",
                                                     "Application version (application is not loaded)"}));
}

TEST_F(DeviceMonitorTest, NamesShowEightBitTextWithoutBreakingTheLine) {
  ControllerConfig config = LoaderConfig();
  // The bytes are Windows-1251; 01, 0A and 98 have no printable character there and each become a
  // question mark. A raw 0A would split the log line. The last escape ends before Z because Z is
  // not a hex digit.
  config.loaderName = "\xCA\xEE\xED\xF2\x01\x0A\x98Z";  // "Конт", two control bytes, an unassigned byte, "Z"
  Attach(config);
  rig.monitor.PollDevice();
  EXPECT_EQ(env.shell.log[1], "Контроллер        \"Конт???Z\"");
  EXPECT_EQ(env.shell.statusText, "Контроллер \"Конт???Z\" подключен");
}

TEST_F(DeviceMonitorTest, CommandsHoldThePollOffForTenTicks) {
  EmulatedController& controller = Attach(LoaderConfig());
  rig.monitor.PollDevice();
  controller.ClearReceivedReports();
  DeviceInfo record;
  // A command sent outside a poll sets the hold-off; the count is taken after it so that its own
  // report is not mistaken for a poll.
  rig.link.ReadCommand(CommandReadInfo, 0, record.bytes.data(), record.bytes.size(), nullptr);
  const std::size_t afterCommand = controller.ReceivedReports().size();
  EXPECT_EQ(rig.link.PollHoldOff, 10);
  // Each tick uses up one step of the hold-off without sending; the eleventh, below, is the first
  // to poll, and one poll of a connected controller is one report.
  for (int tick = 0; tick < 10; ++tick) {
    rig.monitor.TimerQORNOVRATOUCHTestTimer();
  }
  EXPECT_EQ(controller.ReceivedReports().size(), afterCommand);
  env.shell.gaugeVisible = true;
  rig.monitor.TimerQORNOVRATOUCHTestTimer();
  EXPECT_EQ(controller.ReceivedReports().size(), afterCommand + 1);
  EXPECT_FALSE(env.shell.gaugeVisible);  // the poll hides the gauge first
}

TEST_F(DeviceMonitorTest, APollNeverStartsInsideAnother) {
  EmulatedController& controller = Attach(LoaderConfig());
  // The environment may now fire the timer while events are processed, so the monitor itself must
  // keep a second poll out; it does so by disabling the timer for the length of the poll.
  env.runPollTimer = true;
  env.shell.pollTimerEnabled = true;
  // The first receive fails, which processes events with the poll timer long overdue.
  controller.InjectFault(1, ReportFault::FailGet);
  env.clock.now += 10000;
  int nestedPolls = 0;
  env.onEvents = [&](bool) { nestedPolls += env.shell.pollTimerEnabled ? 1 : 0; };
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);  // the second attempt finds the controller again
  EXPECT_EQ(nestedPolls, 0);
  EXPECT_EQ(controller.ReceivedReports().size(), 2u);
  EXPECT_TRUE(env.shell.pollTimerEnabled);
}

// A controller whose node this user may not open: the status bar names the rule to install on every poll, the
// log says it once for each attachment.
TEST_F(DeviceMonitorTest, DeniedNodeNamesTheRuleInTheStatusBarAndLogsItOncePerAttachment) {
  const std::string deniedRu = "Нет прав на доступ к контроллеру: установите правило udev 70-velt4on.rules";
  const std::string deniedEn =
      "No permission to access the controller: install the udev rule 70-velt4on.rules";
  EmulatedController& controller = Attach(LoaderConfig());
  // The node is still found on the bus but opening it fails, which gives LinkNoPermission rather
  // than LinkDisconnected.
  transport.Device(0).openDenied = true;

  for (const auto& [language, expected] :
       std::vector<std::pair<int, std::string>>{{0, deniedRu}, {1, deniedEn}}) {
    SetLanguageIndex(language);
    EXPECT_EQ(rig.monitor.PollDevice(), LinkNoPermission);
    EXPECT_EQ(env.shell.statusText, expected);
  }
  // Two polls, one line: the switch to English changes the status text but does not log the
  // refusal again.
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{"a line written before", deniedRu}));
  EXPECT_FALSE(rig.monitor.DeviceConnected());
  EXPECT_TRUE(env.shell.pollTimerEnabled);

  // Unplugged: the ordinary text; plugged in again and still refused: said once more.
  controller.Unplug();
  // This poll sees the controller absent, which ends the attachment; the refusal that follows is
  // logged anew, once for two polls.
  EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  EXPECT_EQ(env.shell.statusText, "Controller is disconnected");
  controller.Plug();
  rig.monitor.PollDevice();
  rig.monitor.PollDevice();
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{"a line written before", deniedRu, deniedEn}));

  // The rule installed: an ordinary connection.
  transport.Device(0).openDenied = false;
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  EXPECT_EQ(env.shell.log.front(), kConnectEn);
  EXPECT_TRUE(env.shell.buttonsEnabled);
}

TEST_F(DeviceMonitorTest, ConnectedControllerRepluggedWithADeniedNodeIsAnnouncedGoneThenExplained) {
  EmulatedController& controller = Attach(LoaderConfig());
  SetLanguageIndex(1);
  ASSERT_EQ(rig.monitor.PollDevice(), LinkOk);
  // Unplugged and back between two polls, so no poll sees an empty bus; the old connection is
  // still announced as ended before the refusal is explained.
  controller.Unplug();
  controller.Plug();
  transport.Device(0).openDenied = true;

  EXPECT_EQ(rig.monitor.PollDevice(), LinkNoPermission);
  // Five greeting lines, then the disconnect banner at index 5 and the refusal at index 6.
  ASSERT_EQ(env.shell.log.size(), 7u);
  EXPECT_EQ(env.shell.log[5], kDisconnectEn);
  EXPECT_EQ(env.shell.log[6].rfind("No permission to access the controller", 0), 0u);
  EXPECT_FALSE(env.shell.buttonsEnabled);
}

// Another program of ours holding the controller (the command line updating it, a copy run by another
// account): the status bar says so on every poll and the log once, nothing is sent meanwhile and the buttons
// are off; once it lets go, the controller is announced afresh with whatever it runs now.
TEST_F(DeviceMonitorTest, AControllerHeldByAnotherProgramIsShownBusyAndAnnouncedAfreshAfterwards) {
  const std::string busyRu = "Контроллер занят другой программой";
  const std::string busyEn = "The controller is in use by another program";
  EmulatedController& controller = Attach(LoaderConfig());
  SetLanguageIndex(1);
  ASSERT_EQ(rig.monitor.PollDevice(), LinkOk);
  ASSERT_TRUE(env.shell.buttonsEnabled);
  const std::vector<std::string> connectedLog = env.shell.log;
  const std::size_t received = controller.ReceivedReports().size();

  transport.Device(0).claimedElsewhere = true;
  for (const auto& [language, expected] :
       std::vector<std::pair<int, std::string>>{{0, busyRu}, {1, busyEn}, {1, busyEn}}) {
    SetLanguageIndex(language);
    EXPECT_EQ(rig.monitor.PollDevice(), LinkInUse);
    EXPECT_EQ(env.shell.statusText, expected);
  }
  // No disconnect banner is expected: being held elsewhere adds the busy line alone, in the
  // language of the first busy poll.
  std::vector<std::string> expectedLog = connectedLog;
  expectedLog.push_back(busyRu);
  EXPECT_EQ(env.shell.log, expectedLog);
  EXPECT_FALSE(rig.monitor.DeviceConnected());
  EXPECT_FALSE(env.shell.buttonsEnabled);
  EXPECT_EQ(controller.ReceivedReports().size(), received);
  EXPECT_TRUE(env.shell.pollTimerEnabled);

  transport.Device(0).claimedElsewhere = false;
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  // The new greeting clears the busy line, and as language and identity are the same as before,
  // the log matches the first one exactly.
  EXPECT_EQ(env.shell.log, connectedLog);
  EXPECT_TRUE(env.shell.buttonsEnabled);
}

}  // namespace
