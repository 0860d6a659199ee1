// The real window on the real HID stack: each test runs again in a copy of this binary under velt4on-sim,
// where it builds the window as the program does (its own single-instance lock, the hidapi transport, the
// main window with its shell and link hooks) and clicks the toolbar on the offscreen platform as a user
// would. The copy outside the harness checks what the controller received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "SimProcess.h"
#include "WindowDriving.h"
#include "app/DisplayLoss.h"
#include "app/FormWidgets.h"
#include "app/MainForm.h"
#include "app/MainWindowRun.h"
#include "app/SignalClose.h"
#include "instance/SingleInstance.h"
#include "link/CommandPacket.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"
#include "sim/UpdateFileBuilder.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Real time on a real stack: generous bounds that only a hang reaches.
constexpr int kConnectLimitMs = 10000;
constexpr int kRestartLimitMs = 15000;

const std::string kConnectBanner = "******** Controller is connected *************";
const std::string kDisconnectBanner = "******** Controller is disconnected **********";
const std::string kApplicationStatus = "Controller \"QOR-NOVRA-APPL\" is connected";

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

std::string Hex(const CommandPacket& packet) {
  return Hex(std::vector<std::uint8_t>(packet.begin(), packet.end()));
}

// How many reset commands a controller's record shows.
std::ptrdiff_t ResetCommandsIn(const std::vector<std::string>& record) {
  CommandPacket reset{};
  reset[kPacketCommand] = CommandReset | kWriteFlag;
  SealPacket(reset);
  return std::count(record.begin(), record.end(), Hex(reset));
}

// The update file of the tests: version 2.03, an image of 1000 bytes, so that the transfer of L + 32 bytes
// ends in a block of 8.
UpdateFileBuilder NewFirmware() {
  return UpdateFileBuilder::ForVersion(203, 1000);
}

// The image, the file's checksum and the 30 zero bytes behind the file, as the controller's flash must hold
// them after an update with NewFirmware(); the record's last line.
std::string ExpectedFlashLine() {
  const std::vector<std::uint8_t> file = NewFirmware().Build();
  std::vector<std::uint8_t> flashed(file.begin() + 8, file.end());
  flashed.resize(flashed.size() + 30, 0);
  return "flash " + Hex(flashed);
}

// Outside the harness: runs the current test again under velt4on-sim with `options` and a record of its own;
// the record's lines, the flash last.
std::vector<std::string> RecordUnderSim(std::vector<std::string> options) {
  TempDir dir;
  const std::string record = dir.File("record");
  options.insert(options.end(), {"--record", record});
  EXPECT_EQ(RunCurrentTestUnderSim(options), 0);
  return ReadLines(record);
}

// Outside the harness the tests only start it; inside it the fixture builds the window as the program does,
// over a settings file (English) and a single-instance lock of the test's own.
class WindowOverHidraw : public testing::Test {
 protected:
  void SetUp() override {
    if (!UnderSim()) {
      return;
    }
    NoteTestRanUnderSim();
    ASSERT_EQ(lock_.TryAcquire(), SingleInstanceLock::Outcome::Acquired) << lock_.Problem();
    settingsPath_ = dir_.File("velt4on-update.ini");
    std::ofstream(settingsPath_) << "[MainSettings]\nLang=1\n";
    form_ = std::make_unique<TMainForm>(hidapi_, settingsPath_);
    form_->show();
    log_ = std::make_unique<LogHistory>(*form_->Memo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  void TearDown() override {
    if (!UnderSim()) {
      return;
    }
    log_.reset();
    if (form_ != nullptr) {
      form_->close();
      form_.reset();
    }
  }

  // Writes the tests' update file, waits for the controller, chooses the file in the dialog and clicks the
  // update button; returns when the update has ended.
  void ClickUpdate() {
    const std::string path = dir_.File("firmware-203.LDR");
    ASSERT_TRUE(NewFirmware().WriteTo(path));
    ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
    FileChooser chooser(path);
    QTest::mouseClick(form_->SpeedButtonUpdateDevice, Qt::LeftButton);
    EXPECT_TRUE(chooser.Answered());
  }

  // Runs `act` once, at the first look (every 5 ms) that finds the gauge moved: in the middle of the
  // transfer.
  void OnceTheTransferRuns(std::function<void()> act) {
    QObject::connect(&midTransfer_, &QTimer::timeout, [this, act = std::move(act), done = false]() mutable {
      if (!done && form_->CGaugeProgressProcent->value() > 0) {
        done = true;
        act();
      }
    });
    midTransfer_.start(5);
  }

  std::string Log() const { return form_->Memo->toPlainText().toStdString(); }
  std::string Status() const { return form_->StatusText(); }
  bool ButtonsEnabled() const {
    return form_->SpeedButtonUpdateDevice->isEnabled() && form_->SpeedButtonReset->isEnabled();
  }
  bool ButtonsDisabled() const {
    return !form_->SpeedButtonUpdateDevice->isEnabled() && !form_->SpeedButtonReset->isEnabled();
  }

  TempDir dir_;
  std::string settingsPath_;
  SingleInstanceLock lock_;
  HidapiTransport hidapi_;
  BoxRecorder boxes_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<LogHistory> log_;
  QTimer midTransfer_;
};

TEST_F(WindowOverHidraw, UpdateFromApplicationModeEndsWithTheNewVersionAnnounced) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    // The quiet boot comes after the monitor's two-second hold-off behind the last write has run out: the
    // monitor is back at its polls when the controller leaves, so it sees it go whatever the machine's load.
    ASSERT_EQ(RunCurrentTestUnderSim({"--mode", "app", "--handover", "refuse", "--restart-ms", "1500",
                                      "--boot-after-ms", "2500", "--record", record}),
              0);
    const std::vector<std::string> lines = ReadLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  const std::string path = dir_.File("firmware-203.LDR");
  ASSERT_TRUE(NewFirmware().WriteTo(path));
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
  EXPECT_THAT(Log(), StartsWith(kConnectBanner));
  EXPECT_THAT(Log(), HasSubstr("Application version 1.00"));

  FileChooser chooser(path);
  const std::size_t afterClick = log_->Size();
  // The click returns when the update has ended.
  QTest::mouseClick(form_->SpeedButtonUpdateDevice, Qt::LeftButton);
  EXPECT_TRUE(chooser.Answered());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
  // Every block written reached the gauge, which a poll may have hidden since but leaves full.
  EXPECT_EQ(form_->CGaugeProgressProcent->value(), form_->CGaugeProgressProcent->maximum());
  // The refused hand-over was followed through the loader, which the monitor announced before the transfer.
  EXPECT_THAT(Log(), HasSubstr("Controller          \"QOR-NOVRA-BOOT\""));
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_THAT(ReadTextFile(settingsPath_), HasSubstr("\nPROG=" + path + "\n"));

  // The notice blinks, then clears itself.
  EXPECT_TRUE(WaitFor([&] { return form_->PanelMenu->isHidden(); }, 2000));
  EXPECT_TRUE(WaitFor([&] { return !form_->PanelMenu->isHidden(); }, 2000));
  EXPECT_TRUE(WaitFor([&] { return form_->PanelMenu->text().isEmpty(); }, 5000));

  // The loader boots the new application after its quiet time: the monitor sees the controller leave and
  // announces it again with the version of the image.
  const std::vector<std::string> rebooted = {kDisconnectBanner,
                                             LogHistory::kCleared,
                                             kConnectBanner,
                                             "Controller          \"QOR-NOVRA-APPL\"",
                                             "The serial number   100200",
                                             "Boot version        1.05",
                                             "Application version 2.03",
                                             "The controller is running version 2.03"};
  ASSERT_TRUE(WaitFor([&] { return log_->ShowedInOrder(afterClick, rebooted); }, kRestartLimitMs))
      << log_->Text(afterClick);
  EXPECT_THAT(Status(), StartsWith(kApplicationStatus));
  EXPECT_TRUE(form_->CGaugeProgressProcent->isHidden());
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
}

// Beside a second controller waiting in its loader, the window watches the first, says which in the status
// bar, and its update follows that unit through the hand-over: the neighbour, found first while the target
// restarts, is asked who it is and never written.
TEST_F(WindowOverHidraw, AnUpdateBesideANeighbourInItsLoaderWritesOnlyItsOwnUnit) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim({"--device", "serial=100200,mode=app,restart-ms=1500,boot-after-ms=2500",
                                      "--device", "serial=7002,mode=loader,restart-ms=300,boot-after-ms=800",
                                      "--record", record}),
              0);
    const std::vector<std::string> target = ReadLines(record);
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(target.back(), ExpectedFlashLine());
    const std::vector<std::string> neighbour = ReadLines(record + ".2");
    ASSERT_FALSE(neighbour.empty());
    EXPECT_EQ(neighbour.back(), "flash ");
    for (std::size_t line = 0; line + 1 < neighbour.size(); ++line) {
      EXPECT_EQ(neighbour[line].substr(2, 2), "01") << neighbour[line];
    }
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
  EXPECT_THAT(Status(), HasSubstr("serial number 100200"));
  ClickUpdate();
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
}

// The last block's answer lost while the loader boots its application: the update hands that application over
// again and writes the whole image anew; the notice, no box, and the flash exact.
TEST_F(WindowOverHidraw, ALastBlockLostWhileTheLoaderBootsIsWrittenAgain) {
  if (!UnderSim()) {
    const std::vector<std::string> lines = RecordUnderSim(
        {"--mode", "loader", "--restart-ms", "300", "--boot-after-ms", "800", "--fault", "drop-write@33"});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  ASSERT_NO_FATAL_FAILURE(ClickUpdate());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
}

// The last block unanswered by a controller that then leaves for good: every other block was acknowledged, so
// a warning asks for the update to be repeated, and no notice shows.
TEST_F(WindowOverHidraw, ALastBlockUnansweredByAControllerThatLeftIsNotConfirmed) {
  if (!UnderSim()) {
    ASSERT_EQ(RunCurrentTestUnderSim({"--mode", "loader", "--fault", "unplug-after@33:600000"}), 0);
    return;
  }
  ASSERT_NO_FATAL_FAILURE(ClickUpdate());
  EXPECT_EQ(boxes_.Boxes(),
            std::vector<std::string>{
                "Warning: The controller did not confirm the end of the transfer: the last block "
                "may not have arrived.\nRepeat the update."});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "");
}

struct HandoverStyleCase {
  const char* name;
  std::vector<std::string> harnessOptions;
  // Image writes the controller must have received at least: the hand-over and the 33 blocks, and more
  // where faults make blocks go again.
  std::size_t imageWrites = 34;
};

void PrintTo(const HandoverStyleCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowHandover : public WindowOverHidraw, public testing::WithParamInterface<HandoverStyleCase> {};

// However the application hands over to its loader, and however long it then takes to come back, one click
// updates it: the notice, no box, and the flash byte for byte. Passing faults change nothing of that.
TEST_P(WindowHandover, UpdatesOnTheFirstAttempt) {
  if (!UnderSim()) {
    std::vector<std::string> options = {"--mode", "app"};
    options.insert(options.end(), GetParam().harnessOptions.begin(), GetParam().harnessOptions.end());
    const std::vector<std::string> lines = RecordUnderSim(options);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    const auto imageWrites = std::count_if(lines.begin(), lines.end(),
                                           [](const std::string& line) { return line.substr(2, 2) == "82"; });
    EXPECT_GE(static_cast<std::size_t>(imageWrites), GetParam().imageWrites);
    return;
  }
  ASSERT_NO_FATAL_FAILURE(ClickUpdate());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WindowHandover,
    testing::Values(HandoverStyleCase{"Refuse", {"--handover", "refuse", "--restart-ms", "1500"}},
                    HandoverStyleCase{"Drop", {"--handover", "drop", "--restart-ms", "1500"}},
                    HandoverStyleCase{"AckRestart0ms", {"--handover", "ack", "--restart-ms", "0"}},
                    HandoverStyleCase{"AckRestart20ms", {"--handover", "ack", "--restart-ms", "20"}},
                    HandoverStyleCase{"AckRestart1500ms", {"--handover", "ack", "--restart-ms", "1500"}},
                    // The controller asks for patience before every reply: the exchange polls for it.
                    HandoverStyleCase{"AckWithOneEmptyReply",
                                      {"--handover", "ack", "--restart-ms", "300", "--empty-replies", "1"}},
                    HandoverStyleCase{"AckWithThreeEmptyReplies",
                                      {"--handover", "ack", "--restart-ms", "300", "--empty-replies", "3"}},
                    // Faults that pass, injected by the harness: a lost reply, a mangled one, a short unplug.
                    HandoverStyleCase{
                        "RefuseWithPassingFaults",
                        {"--handover", "refuse", "--restart-ms", "1500", "--fault", "lose-reply@4", "--fault",
                         "bad-crc@9", "--fault", "unplug@20:300"},
                        // Two blocks again, and the transfer again from offset 0 after the unplug.
                        34 + 2 + 10}),
    testing::PrintToStringParamName());

TEST_F(WindowOverHidraw, ResetRestartsTheControllerAndTheMonitorSeesItGoAndReturn) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    // The monitor's first poll comes two seconds after the command: the controller stays away well beyond
    // that, or the monitor would never see it go.
    ASSERT_EQ(RunCurrentTestUnderSim({"--restart-ms", "4000", "--record", record}), 0);
    EXPECT_EQ(ResetCommandsIn(ReadLines(record)), 1);
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();

  const std::size_t afterClick = log_->Size();
  QTest::mouseClick(form_->SpeedButtonReset, Qt::LeftButton);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});

  ASSERT_TRUE(WaitFor([&] { return log_->ShowedInOrder(afterClick, {kDisconnectBanner}); }, kRestartLimitMs))
      << log_->Text(afterClick);
  EXPECT_TRUE(ButtonsDisabled());
  EXPECT_EQ(Status(), "Controller is disconnected");
  const std::vector<std::string> back = {kDisconnectBanner, LogHistory::kCleared, kConnectBanner,
                                         "Controller          \"QOR-NOVRA-APPL\""};
  ASSERT_TRUE(WaitFor([&] { return log_->ShowedInOrder(afterClick, back); }, kRestartLimitMs))
      << log_->Text(afterClick);
  EXPECT_THAT(Status(), StartsWith(kApplicationStatus));
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
}

// With nothing attached the buttons stay disabled, so no user can click a reset; the handler itself still
// reports the missing controller.
TEST_F(WindowOverHidraw, ResetWithoutAControllerShowsTheResetMessage) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--no-device"}), 0);
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return Status() == "Controller is disconnected"; }, kConnectLimitMs)) << Status();
  EXPECT_TRUE(ButtonsDisabled());
  EXPECT_EQ(Log(), "");

  QTest::mouseClick(form_->SpeedButtonReset, Qt::LeftButton);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});

  form_->SpeedButtonResetClick();
  EXPECT_EQ(boxes_.Boxes(),
            std::vector<std::string>{"Error: Failed to reset the device\nController is disconnected"});
  EXPECT_TRUE(ButtonsDisabled());
}

// SIGHUP (the terminal the program was started from closed), SIGTERM or SIGQUIT (Ctrl-\) in the middle of
// the transfer: the update runs to its end with the flash exact, then the window closes with its settings
// saved.
class WindowClosedBySignal : public WindowOverHidraw, public testing::WithParamInterface<int> {};

TEST_P(WindowClosedBySignal, DuringTheTransferLetsTheUpdateFinishThenCloses) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    // A slow link, so that the signal comes while blocks are being written.
    ASSERT_EQ(RunCurrentTestUnderSim({"--mode", "loader", "--latency-ms", "5", "--record", record}), 0);
    const std::vector<std::string> lines = ReadLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  // As the program's start-up does.
  SignalClose signalClose(&CloseOnSignal);
  const std::string path = dir_.File("firmware-203.LDR");
  ASSERT_TRUE(NewFirmware().WriteTo(path));
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();

  FileChooser chooser(path);
  bool sent = false;
  OnceTheTransferRuns([&] {
    sent = true;
    ::raise(GetParam());
  });
  // The click returns when the update has ended.
  QTest::mouseClick(form_->SpeedButtonUpdateDevice, Qt::LeftButton);
  EXPECT_TRUE(sent);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_THAT(ReadTextFile(settingsPath_), HasSubstr("\nMainTop="));
  EXPECT_THAT(ReadTextFile(settingsPath_), HasSubstr("\nPROG=" + path + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowClosedBySignal, testing::Values(SIGHUP, SIGTERM, SIGQUIT),
                         [](const testing::TestParamInfo<int>& signal) {
                           switch (signal.param) {
                             case SIGHUP:
                               return std::string("HangUp");
                             case SIGTERM:
                               return std::string("Terminate");
                             default:
                               return std::string("Quit");
                           }
                         });

// An X server of the test's own (Xvfb on the first free display), ended with the object.
class OwnXServer {
 public:
  OwnXServer() {
    int number[2];
    if (::pipe(number) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(number[0]);
      const std::string descriptor = std::to_string(number[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1024x768x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(number[1]);
    // Xvfb writes the display's number once it accepts clients.
    std::string digits;
    char c = 0;
    while (pid_ > 0 && ::read(number[0], &c, 1) == 1 && c != '\n') {
      digits += c;
    }
    ::close(number[0]);
    if (!digits.empty()) {
      display_ = ":" + digits;
    }
  }
  ~OwnXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  pid_t Pid() const { return pid_; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The X server ending in the middle of the transfer (Qt's X11 support would end the program at once): the
// update runs to its end with the flash exact, no box is shown, and then the window closes as by a signal.
TEST_F(WindowOverHidraw, ADisplayLostDuringTheTransferLetsTheUpdateFinish) {
  if (!UnderSim()) {
    OwnXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string platform =
        std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "";
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("VELT4ON_TEST_X_SERVER", std::to_string(server.Pid()).c_str(), 1);
    // A slow link, so that the server ends while blocks are being written.
    const std::vector<std::string> lines = RecordUnderSim({"--mode", "loader", "--latency-ms", "5"});
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::unsetenv("VELT4ON_TEST_X_SERVER");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const char* server = std::getenv("VELT4ON_TEST_X_SERVER");
  ASSERT_NE(server, nullptr);
  // As the program's start-up does.
  DisplayLossHold::SetLossAction(&CloseOnSignal);
  const std::string path = dir_.File("firmware-203.LDR");
  ASSERT_TRUE(NewFirmware().WriteTo(path));
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();

  FileChooser chooser(path);
  bool ended = false;
  OnceTheTransferRuns([&] {
    ended = true;
    ::kill(static_cast<pid_t>(std::stoi(server)), SIGKILL);
  });
  // The click returns when the update has ended.
  QTest::mouseClick(form_->SpeedButtonUpdateDevice, Qt::LeftButton);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(DisplayLossHold::DisplayLost());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form_->PanelMenu->text().toStdString(), "The device is updated to version 2.03");
  EXPECT_FALSE(form_->isVisible());
}

// The same window on a virtual X display of the test's own, driven by keys alone: xdotool types them into the
// display as a keyboard would, no mouse event anywhere. The copy outside the harness starts the display and
// checks what the controller received.
class WindowByKeys : public WindowOverHidraw {
 protected:
  // Outside the harness: a display of its own, where the copy under velt4on-sim shows the window.
  int RunUnderSimOnADisplay(std::vector<std::string> options) {
    const OwnXServer server;
    EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start: run scripts/setup";
    if (server.Display().empty()) {
      return -1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int code = RunCurrentTestUnderSim(options);
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return code;
  }

  // Inside: the window has the keyboard, as it would after the user clicked into it once.
  void TakeTheKeyboard() {
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->Memo->setFocus();
  }

  // Presses keys with xdotool ("ctrl+u", "Return", …), letting the window run meanwhile.
  static void Press(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "50"};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_TRUE(RunWhileWindowRuns(command)) << "xdotool is missing: run scripts/setup";
  }

  // Runs a command to its end while the window handles events; true when it ended with 0.
  static bool RunWhileWindowRuns(const std::vector<std::string>& command) {
    const pid_t pid = StartProcess(command);
    if (pid <= 0) {
      return false;
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// Types `path` into the next open-file dialog's name field and presses Enter, as a user of the keyboard
// would choose the file.
class FileTyper {
 public:
  explicit FileTyper(const std::string& path) : path_(path) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible() || !dialog->isActiveWindow() || typing_) {
        return;
      }
      typing_ = true;
      timer_.stop();
      title_ = dialog->windowTitle().toStdString();
      // The dialog's own loop runs while xdotool types.
      typed_ = StartAndWait({"xdotool", "type", "--delay", "20", path_}) &&
               StartAndWait({"xdotool", "key", "--delay", "50", "Return"});
    });
    timer_.start(50);
  }
  bool Typed() const { return typed_; }
  const std::string& Title() const { return title_; }

 private:
  static bool StartAndWait(const std::vector<std::string>& command) {
    const pid_t pid = StartProcess(command);
    int status = 0;
    return pid > 0 && WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string path_;
  QTimer timer_;
  bool typing_ = false;
  bool typed_ = false;
  std::string title_;
};

TEST_F(WindowByKeys, UpdatesWithCtrlUAndTheFileNameTyped) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunUnderSimOnADisplay({"--mode", "loader", "--record", record}), 0);
    const std::vector<std::string> lines = ReadLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const std::string path = dir_.File("firmware-203.LDR");
  ASSERT_TRUE(NewFirmware().WriteTo(path));
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
  ASSERT_NO_FATAL_FAILURE(TakeTheKeyboard());

  FileTyper typer(path);
  Press({"ctrl+u"});
  ASSERT_TRUE(WaitFor([&] { return typer.Typed(); }, kConnectLimitMs)) << "no open-file dialog came up";
  EXPECT_EQ(typer.Title(), "The choice of device firmware update file");
  ASSERT_TRUE(WaitFor([&] { return form_->PanelMenu->text() == "The device is updated to version 2.03"; },
                      kRestartLimitMs))
      << Log();
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
}

TEST_F(WindowByKeys, ResetsWithCtrlR) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunUnderSimOnADisplay({"--restart-ms", "4000", "--record", record}), 0);
    EXPECT_EQ(ResetCommandsIn(ReadLines(record)), 1);
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
  ASSERT_NO_FATAL_FAILURE(TakeTheKeyboard());
  const std::size_t beforeKeys = log_->Size();
  Press({"ctrl+r"});
  ASSERT_TRUE(WaitFor([&] { return log_->ShowedInOrder(beforeKeys, {kDisconnectBanner}); }, kRestartLimitMs))
      << log_->Text(beforeKeys);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
}

// Shift+F10 opens the popup menu; Down takes its language item, Right opens the languages on the first of
// them, Russian, and Enter switches the window, whose monitor greets the controller again in Russian.
TEST_F(WindowByKeys, ShiftF10OpensThePopupMenuAndItsLanguageItemSwitchesTheLanguage) {
  if (!UnderSim()) {
    ASSERT_EQ(RunUnderSimOnADisplay({}), 0);
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();
  ASSERT_NO_FATAL_FAILURE(TakeTheKeyboard());
  ASSERT_THAT(form_->windowTitle().toStdString(), StartsWith("Update program"));

  Press({"shift+F10"});
  ASSERT_TRUE(WaitFor([&] { return form_->PopupMenu->isVisible(); }, 5000));
  Press({"Down"});
  EXPECT_EQ(form_->PopupMenu->activeAction(), form_->MenuItemLanguagex);
  Press({"Right"});
  QMenu* languages = form_->MenuItemLanguagex->menu();
  ASSERT_TRUE(WaitFor([&] { return languages->isVisible(); }, 5000));
  EXPECT_EQ(languages->activeAction(), form_->MenuItemLanguageRussianx);
  Press({"Return"});
  EXPECT_TRUE(WaitFor([&] { return !form_->PopupMenu->isVisible(); }, 5000));
  EXPECT_TRUE(form_->MenuItemLanguageRussianx->isChecked());
  EXPECT_THAT(form_->windowTitle().toStdString(), StartsWith("Программа обновления"));
  EXPECT_TRUE(
      WaitFor([&] { return Log().find("Контроллер подключен") != std::string::npos; }, kConnectLimitMs))
      << Log();
}

#ifdef VELT4ON_CLI_PATH
// velt4on-cli updating the controller while the window watches it: the window leaves it alone and says it
// is busy, the update completes with the flash exact, and the window then announces the controller with its
// new version.
TEST_F(WindowOverHidraw, LeavesTheControllerToTheCommandLineWhileItUpdates) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim({"--mode", "app", "--handover", "refuse", "--restart-ms", "500",
                                      "--boot-after-ms", "1000", "--latency-ms", "2", "--record", record}),
              0);
    const std::vector<std::string> lines = ReadLines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ExpectedFlashLine());
    return;
  }
  const std::string path = dir_.File("firmware-203.LDR");
  ASSERT_TRUE(NewFirmware().WriteTo(path));
  ASSERT_TRUE(WaitFor([&] { return ButtonsEnabled(); }, kConnectLimitMs)) << Status();

  const std::string busy = "The controller is in use by another program";
  bool sawBusy = false;
  bool buttonsWhileBusy = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (Status() == busy) {
      sawBusy = true;
      buttonsWhileBusy = buttonsWhileBusy || !ButtonsDisabled();
    }
  });
  watch.start(5);

  const pid_t update = StartProcess({VELT4ON_CLI_PATH, "update", path, "--lang", "en"});
  ASSERT_GT(update, 0);
  int updateStatus = 0;
  const auto ended = [&] { return waitpid(update, &updateStatus, WNOHANG) == update; };
  ASSERT_TRUE(WaitFor(ended, 60000));
  ASSERT_TRUE(WIFEXITED(updateStatus));
  EXPECT_EQ(WEXITSTATUS(updateStatus), 0);
  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(buttonsWhileBusy);

  ASSERT_TRUE(
      WaitFor([&] { return Log().find("Application version 2.03") != std::string::npos; }, kRestartLimitMs))
      << Log();
  EXPECT_THAT(Status(), StartsWith(kApplicationStatus));
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{});
}
#endif

}  // namespace
