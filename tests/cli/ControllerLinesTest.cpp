#include "cli/ControllerLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControllerLines, WithoutATerminalEachEndedLineGoesOutWithItsPrefix) {
  std::string out;
  ControllerLines lines([&out](const std::string& text) { out += text; }, {"1: ", "2: "}, false);
  lines.Write(1, "Firmware update: 10%\nFirm");
  lines.Write(0, "velt4on-cli: refused\n");
  lines.Write(1, "ware update: 20%\n");
  EXPECT_EQ(out, "2: Firmware update: 10%\n1: velt4on-cli: refused\n2: Firmware update: 20%\n");
}

// On a terminal: one line per controller at the bottom, redrawn in place (cursor up over the block), and the
// lines that end above it.
TEST(ControllerLines, OnATerminalEachControllerKeepsOneLineAndEndedLinesGoAbove) {
  std::string out;
  ControllerLines lines([&out](const std::string& text) { out = text; }, {"1: ", "2: "}, true);
  lines.Write(0, "\r[##  ] 50%");
  EXPECT_EQ(out, "\x1b[2K1: [##  ] 50%\n\x1b[2K2: \n");
  lines.Write(1, "\r[#   ] 25%");
  EXPECT_EQ(out, "\x1b[2A\r\x1b[2K1: [##  ] 50%\n\x1b[2K2: [#   ] 25%\n");
  // A bar wiped for a message, then the message: the message goes above, the bar's line is empty again.
  lines.Write(1, "\r           \rvelt4on-cli: the controller refused the block\n");
  EXPECT_EQ(
      out,
      "\x1b[2A\r\x1b[2K2: velt4on-cli: the controller refused the block\n\x1b[2K1: [##  ] 50%\n\x1b[2K2: \n");
  // A controller index out of range is ignored.
  lines.Write(7, "x\n");
  EXPECT_EQ(
      out,
      "\x1b[2A\r\x1b[2K2: velt4on-cli: the controller refused the block\n\x1b[2K1: [##  ] 50%\n\x1b[2K2: \n");
}

}  // namespace
