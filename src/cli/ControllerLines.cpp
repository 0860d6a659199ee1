#include "cli/ControllerLines.h"

namespace {

// What a terminal shows of a line that redraws itself with carriage returns: the text after the last one,
// without the blanks that wiped a longer text.
std::string Visible(const std::string& line) {
  const std::size_t carriage = line.rfind('\r');
  std::string shown = carriage == std::string::npos ? line : line.substr(carriage + 1);
  while (!shown.empty() && shown.back() == ' ') {
    shown.pop_back();
  }
  return shown;
}

constexpr const char* kClearLine = "\x1b[2K";

}  // namespace

ControllerLines::ControllerLines(std::function<void(const std::string&)> write,
                                 std::vector<std::string> prefixes, bool terminal)
    : write_(std::move(write)),
      prefixes_(std::move(prefixes)),
      terminal_(terminal),
      partial_(prefixes_.size()) {}

void ControllerLines::Write(std::size_t index, const std::string& text) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (index >= partial_.size()) {
    return;
  }
  std::vector<std::string> ended;
  std::string& partial = partial_[index];
  for (const char c : text) {
    if (c != '\n') {
      partial += c;
      continue;
    }
    const std::string line = Visible(partial);
    partial.clear();
    // A bar wiped away and then its line ended leaves nothing worth a line of its own.
    if (!line.empty() || !terminal_) {
      ended.push_back(prefixes_[index] + line);
    }
  }
  if (!terminal_) {
    for (const std::string& line : ended) {
      write_(line + "\n");
    }
    return;
  }
  Redraw(ended);
}

void ControllerLines::Redraw(const std::vector<std::string>& ended) {
  std::string out;
  if (blockShown_) {
    out += "\x1b[" + std::to_string(partial_.size()) + "A\r";
  }
  for (const std::string& line : ended) {
    out += kClearLine + line + "\n";
  }
  for (std::size_t i = 0; i < partial_.size(); ++i) {
    out += kClearLine + prefixes_[i] + Visible(partial_[i]) + "\n";
  }
  blockShown_ = true;
  write_(out);
}
