/*
 * Lays out the progress line by trying ever tighter forms against the columns available: full text
 * with a bar of 10 to 30, cut text with the narrowest bar, a bar alone, and at last the bare
 * percentage.
 */
#include "cli/ProgressLine.h"

#include <algorithm>

#include "cli/TerminalText.h"
#include "lang/TextFormat.h"

namespace {

constexpr std::size_t kUnknownColumns = 80;
constexpr std::size_t kWidestBar = 30;
constexpr std::size_t kNarrowestBar = 10;
constexpr std::size_t kShortestText = 4;  // below this, the text is left out
// "[", "] " and "100%" around the bar.
constexpr std::size_t kBarFrame = 7;

std::string Bar(int percent, std::size_t width) {
  // Integer division rounds down, so the bar is full only at 100: 42 percent of 30 columns fills
  // 12.
  const std::size_t filled = static_cast<std::size_t>(std::clamp(percent, 0, 100)) * width / 100;
  return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
}

}  // namespace

std::string ProgressLine(const std::string& text, int percent, std::size_t columns) {
  const std::size_t room = (columns == 0 ? kUnknownColumns : columns) - 1;
  const std::string number = FormatText("%3d%%", std::clamp(percent, 0, 100));
  const std::size_t textColumns = DisplayColumns(text);
  // Text, a blank, and the framed bar at its narrowest.
  if (room >= textColumns + 1 + kBarFrame + kNarrowestBar) {
    // At 80 columns and a text of 15, room is 79 and 56 columns remain, capped to 30.
    const std::size_t bar = std::min(kWidestBar, room - textColumns - 1 - kBarFrame);
    return text + " " + Bar(percent, bar) + number;
  }
  if (room >= kShortestText + 1 + kBarFrame + kNarrowestBar) {
    return FitColumns(text, room - 1 - kBarFrame - kNarrowestBar) + " " + Bar(percent, kNarrowestBar) +
           number;
  }
  if (room > kBarFrame) {
    return Bar(percent, std::min(kWidestBar, room - kBarFrame)) + number;
  }
  return FitColumns(number, room);
}
