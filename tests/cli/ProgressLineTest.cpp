// The progress bar's line and the terminal text helpers it is measured with.
#include <gtest/gtest.h>

#include "cli/ProgressLine.h"
#include "cli/TerminalText.h"

namespace {

// Checks, mostly by exact strings, how text is measured, cut and wrapped in terminal columns, and
// then measures the progress line with that same column count. ProgressLine is run with two
// captions over a range of widths and percentages, and a few whole lines are spelled out at the
// end. Letters of the Russian caption take two bytes each, so counting bytes in place of columns
// fails here.
const std::string kEnglish = "Firmware update";
const std::string kRussian = "Обновление программного обеспечения";

TEST(CliTerminalText, CountsAndCutsCharactersNotBytes) {
  // Words of 10, 12 and 11 letters and two blanks make 35 columns, while the string holds 68
  // bytes.
  EXPECT_EQ(DisplayColumns(kRussian), 35u);
  EXPECT_EQ(FitColumns(kRussian, 35), kRussian);
  // The ellipsis takes a column of its own: 10 letters and the mark fill the 11.
  EXPECT_EQ(FitColumns(kRussian, 11), "Обновление…");
  EXPECT_EQ(FitColumns("abc", 1), "…");
  EXPECT_EQ(FitColumns("abc", 0), "");
  EXPECT_EQ(OneLine("Failed\nFailed result"), "Failed: Failed result");
}

TEST(CliTerminalText, WrapsAtBlanksToTheWidth) {
  // The indent comes on top of the width: "по локали" is 9 columns and stays on one line of 10,
  // though its two blanks bring it to 11.
  EXPECT_EQ(WrapColumns("язык сообщений по локали", 10, 2), "язык\n  сообщений\n  по локали");
  // A word longer than the width is kept whole on its own line, not split.
  EXPECT_EQ(WrapColumns("a verylongword b", 4, 0), "a\nverylongword\nb");
  EXPECT_EQ(WrapColumns("fits", 4, 3), "fits");
}

// The line at every width: never wider than the width less one column, the percentage always there, the
// text whole while it fits beside a bar of ten.
struct WidthCase {
  const char* name;
  std::size_t columns;
};

void PrintTo(const WidthCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliProgressLine : public ::testing::TestWithParam<WidthCase> {};

TEST_P(CliProgressLine, FitsTheTerminal) {
  const std::size_t room = (GetParam().columns == 0 ? 80 : GetParam().columns) - 1;
  for (const std::string& text : {kEnglish, kRussian}) {
    for (const int percent : {0, 42, 100}) {
      const std::string line = ProgressLine(text, percent, GetParam().columns);
      SCOPED_TRACE(line);
      EXPECT_LE(DisplayColumns(line), room);
      const std::string number = std::to_string(percent) + "%";
      if (room >= number.size()) {
        EXPECT_EQ(line.substr(line.size() - number.size()), number);
      }
      // The 18 columns are a blank, two brackets, a bar of ten, another blank and the percentage
      // padded to four. The English caption of 15 therefore needs a room of 33, the Russian one
      // 53.
      EXPECT_EQ(line.find(text) != std::string::npos, room >= DisplayColumns(text) + 18);
      const std::size_t open = line.find('[');
      const std::size_t close = line.find(']');
      if (open != std::string::npos) {
        const std::size_t width = close - open - 1;
        // The bar fills from the left, so the distance from the bracket to the last '#' is the
        // number of them.
        const std::size_t filled =
            line.find_last_of('#', close) == std::string::npos ? 0 : line.find_last_of('#', close) - open;
        EXPECT_EQ(filled, static_cast<std::size_t>(percent) * width / 100);
        EXPECT_LE(width, 30u);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliProgressLine,
                         ::testing::Values(WidthCase{"Unknown", 0}, WidthCase{"Wide", 200},
                                           WidthCase{"Eighty", 80}, WidthCase{"Sixty", 60},
                                           WidthCase{"Forty", 40}, WidthCase{"Twenty", 20},
                                           WidthCase{"Twelve", 12}, WidthCase{"Eight", 8},
                                           WidthCase{"Five", 5}, WidthCase{"One", 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliProgressLine, LooksLikeThis) {
  EXPECT_EQ(ProgressLine(kEnglish, 42, 80), "Firmware update [############                  ]  42%");
  EXPECT_EQ(ProgressLine(kRussian, 100, 60), kRussian + " [################] 100%");
  // Room is 39; less the 18 for the smallest bar and its surroundings, 21 columns are left for the
  // caption, the ellipsis included.
  EXPECT_EQ(ProgressLine(kRussian, 50, 40), "Обновление программн… [#####     ]  50%");
  EXPECT_EQ(ProgressLine(kEnglish, 50, 12), "[##  ]  50%");
}

}  // namespace
