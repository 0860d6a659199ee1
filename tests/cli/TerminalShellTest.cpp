// The terminal shell on its own: the progress bar, the status lines that interrupt it, and where messages go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ControllerRig.h"
#include "cli/CliConsole.h"
#include "cli/TerminalShell.h"
#include "cli/TerminalText.h"
#include "lang/Language.h"

namespace {

// Drives a TerminalShell by hand through a transfer and compares the exact text it sends to the
// two output streams. The fixture's console appends to two strings, and the tests clear the error
// string between steps to see what one call added. The shell keeps state between calls: the bytes
// written so far and the bar now on the screen, which decide whether the next call redraws, blanks
// or just prints. Tests without a terminal set that before they construct the shell.
class CliTerminalShell : public ::testing::Test {
 protected:
  CliTerminalShell() {
    SetLanguageIndex(1);
    console.out = [this](const std::string& text) { out += text; };
    console.err = [this](const std::string& text) { err += text; };
    console.errorIsTerminal = true;
    console.columns = [this] { return columns; };
  }

  CliConsole console;
  // Read through the console's callback, so a test can resize the terminal in the middle of a
  // transfer.
  std::size_t columns = 80;
  std::string out;
  std::string err;
};

TEST_F(CliTerminalShell, TheBarAppearsWithTheFirstStepAndIsRedrawnOnlyWhenItChanges) {
  TerminalShell shell(console);
  shell.TransferStarted(1000, "Firmware update");
  EXPECT_TRUE(err.empty()) << err;
  for (int i = 0; i < 1000; ++i) {
    // The first byte of 1000 is 0.1%, shown as 0%; after that only every tenth byte changes the
    // percentage.
    shell.BytesWritten(1);
  }
  // 101 percentages, of which the first step already shows 0%.
  std::size_t drawings = 0;
  for (const char c : err) {
    drawings += c == '\r' ? 1 : 0;
  }
  EXPECT_EQ(drawings, 101u) << err;
  EXPECT_EQ(err.find('\n'), std::string::npos);
  // The final drawing is 54 characters: the carriage return, 15 of caption, 30 of bar, 4 of
  // percentage and 4 of blanks and brackets. Finding it at this offset proves that nothing follows
  // it.
  EXPECT_EQ(err.rfind("\rFirmware update [##############################] 100%"), err.size() - 54) << err;
  shell.TransferOver();
  EXPECT_EQ(err.back(), '\n');
}

TEST_F(CliTerminalShell, AWaitBlanksTheBarAndTheNextStepDrawsItAgain) {
  TerminalShell shell(console);
  shell.TransferStarted(100, "Firmware update");
  shell.BytesWritten(40);
  // One step makes one drawing, so dropping the leading carriage return leaves just the bar's
  // text.
  const std::string bar = err.substr(1);
  err.clear();
  shell.AwaitingController(AwaitedController::Loader);
  EXPECT_EQ(err, "\r" + std::string(DisplayColumns(bar), ' ') + "\r" +
                     "waiting for the controller to restart into its loader…\n");
  err.clear();
  shell.AwaitingController(AwaitedController::Return);
  EXPECT_EQ(err, "waiting for the controller to come back…\n") << "no bar to blank";
  err.clear();
  shell.BytesWritten(10);
  // The count survived both waits: 40 bytes before and 10 now give 50%.
  EXPECT_EQ(err.rfind("\rFirmware update [", 0), 0u) << err;
  EXPECT_NE(err.find(" 50%"), std::string::npos) << err;
}

TEST_F(CliTerminalShell, ANarrowerTerminalGetsANarrowerBarThatBlanksTheOldOne) {
  TerminalShell shell(console);
  shell.TransferStarted(100, "Firmware update");
  shell.BytesWritten(50);
  // One is taken off for the carriage return, leaving 53 columns.
  const std::size_t wide = DisplayColumns(err) - 1;
  err.clear();
  columns = 40;
  shell.BytesWritten(1);
  // The index of the last character that is not blank equals the length of the line without its
  // carriage return, so this cuts off the padding.
  const std::string line = err.substr(1, err.find_last_not_of(' '));
  EXPECT_LE(DisplayColumns(line), 39u) << line;
  EXPECT_EQ(DisplayColumns(err) - 1, wide) << "blanks cover the old line: " << err;
}

TEST_F(CliTerminalShell, WithoutATerminalOneLinePerTenth) {
  console.errorIsTerminal = false;
  TerminalShell shell(console);
  shell.TransferStarted(100, "Firmware update");
  EXPECT_TRUE(err.empty());
  // A hundred steps give eleven lines, as the first step, at 1%, already prints the 0% line.
  for (int i = 0; i < 100; ++i) {
    shell.BytesWritten(1);
  }
  std::string expected;
  for (int tenth = 0; tenth <= 10; ++tenth) {
    expected += "Firmware update: " + std::to_string(tenth * 10) + "%\n";
  }
  EXPECT_EQ(err, expected);
  shell.TransferOver();
  shell.AwaitingController(AwaitedController::Return);
  EXPECT_EQ(err, expected + "waiting for the controller to come back…\n");
}

TEST_F(CliTerminalShell, AnErrorGoesOnceToStandardErrorAndToTheLog) {
  ControllerRig rig;  // for its folder
  const std::filesystem::path log = rig.Directory() / "exchange.log";
  TerminalShell shell(console);
  ASSERT_TRUE(shell.OpenLog(log.string()));
  // With the echo on, log lines go to standard output too; the error must still appear only once,
  // on standard error.
  shell.echoLog = true;
  shell.MessageBox(kBoxError, "Failed to update the firmware\nFailed result");
  EXPECT_EQ(err, "velt4on-cli: Failed to update the firmware: Failed result\n");
  EXPECT_TRUE(out.empty()) << out;
  EXPECT_EQ(shell.LastError(), "Failed to update the firmware: Failed result");
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  // The log keeps the message's own line break, which standard error shows as a colon. It is read
  // while the shell still exists, so the text must have reached the file by then.
  EXPECT_EQ(text.str(), "Failed to update the firmware\nFailed result\n");
}

// A file name in a message or an echoed line carries its control characters to the terminal only as their
// escapes: an escape sequence in a name cannot act on the terminal.
TEST_F(CliTerminalShell, ControlCharactersInLinesAndMessagesAreShownEscaped) {
  TerminalShell shell(console);
  shell.echoLog = true;
  shell.LogLine("The update file \"/fw/a\033[2Jb\tc.LDR\"");
  EXPECT_EQ(out, "The update file \"/fw/a\\033[2Jb\\tc.LDR\"\n");
  // The line break between the two parts is joined with a colon as usual; only the other control
  // characters become escapes.
  shell.MessageBox(kBoxError, "Error opening file \"/fw/a\033]0;x\007.LDR\"\nNo such file");
  EXPECT_EQ(err, "velt4on-cli: Error opening file \"/fw/a\\033]0;x\\a.LDR\": No such file\n");
}

}  // namespace
