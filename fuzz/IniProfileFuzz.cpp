// Any file given the program's values keeps every byte outside the program's lines: each line of the input's
// text is found again in the output, unchanged or (one of the program's keys) with only its value replaced,
// in the same order and with the same line end; the output adds nothing but the program's key lines and
// section headers. The values written read back, writing them again changes nothing, and the file's bytes, in
// whichever encoding it came, read back as the same text (without a write, as the same bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramSettingsKeys.h"
#include "settings/IniProfile.h"

namespace {

constexpr std::size_t kKeyCount = std::size(kProgramSettingsKeys);

struct Line {
  std::string_view content;
  std::string_view end;
};

// Lines end at LF, CR LF or a CR alone.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    const std::size_t next = text.substr(end).starts_with("\r\n") ? end + 2 : end + 1;
    lines.push_back({text.substr(0, end), text.substr(end, next - end)});
    text.remove_prefix(next);
  }
  return lines;
}

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Values that the input does not hold anywhere, so that the output's lines holding one are exactly the
// lines the program wrote.
std::vector<std::string> UniqueValues(std::string_view input) {
  std::string fence = "~";
  while (input.find(fence) != std::string_view::npos) {
    fence += '~';
  }
  std::vector<std::string> values;
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    values.push_back(fence + "v" + std::to_string(i) + " x" + fence);
  }
  return values;
}

// The value written into a line, if the line holds one.
std::size_t ValueIn(std::string_view line, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (line.find(values[i]) != std::string_view::npos) {
      return i;
    }
  }
  return values.size();
}

bool IsProgramSection(std::string_view line) {
  return line == "[MainSettings]" || line == "[DirectoryProg]";
}

// `after` is `before` with the part between a prefix and a suffix replaced by `value`, or, for a key line
// without '=' (a key without a value), with "=" and `value` put in where its value would stand.
bool ReplacedValue(std::string_view before, std::string_view after, std::string_view value) {
  const std::size_t at = after.find(value);
  const std::string_view prefix = after.substr(0, at);
  const std::string_view suffix = after.substr(at + value.size());
  if (before.size() >= prefix.size() + suffix.size() && before.starts_with(prefix) &&
      before.ends_with(suffix)) {
    return true;
  }
  const std::string_view key = prefix.substr(0, prefix.empty() ? 0 : prefix.size() - 1);
  return prefix.ends_with('=') && before.find('=') == std::string_view::npos &&
         before.size() == key.size() + suffix.size() && before.starts_with(key) && before.ends_with(suffix);
}

// The input's last line, which had no line end, with one added.
bool GainedLineEnd(std::string_view before, const Line& after) {
  return after.content == before && !after.end.empty();
}

void CheckOnlyProgramLinesChanged(std::string_view input, std::string_view output,
                                  const std::vector<std::string>& values) {
  const std::vector<Line> before = SplitLines(input);
  const std::vector<Line> after = SplitLines(output);
  std::size_t i = 0;
  for (std::size_t j = 0; j < after.size(); ++j) {
    const Line& line = after[j];
    const std::size_t value = ValueIn(line.content, values);
    const bool lastWithoutEnd = i + 1 == before.size() && before[i].end.empty();
    const bool kept =
        i < before.size() && ((line.content == before[i].content && line.end == before[i].end) ||
                              (lastWithoutEnd && GainedLineEnd(before[i].content, line)));
    const bool replaced = !kept && value < values.size() && i < before.size() &&
                          ReplacedValue(before[i].content, line.content, values[value]) &&
                          (line.end == before[i].end || lastWithoutEnd);
    if (kept || replaced) {
      ++i;
      continue;
    }
    if (value < values.size()) {
      Require(line.content == std::string(kProgramSettingsKeys[value].name) + "=" + values[value]);
    } else {
      Require(IsProgramSection(line.content));
    }
    Require(line.end == "\n" || line.end == "\r\n" || line.end == "\r");
  }
  Require(i == before.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  IniProfile profile = IniProfile::FromFile(input);
  Require(profile.FileBytes() == input);
  const std::string before = profile.Text();
  const std::vector<std::string> values = UniqueValues(before);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Require(profile.Write(kProgramSettingsKeys[i].section, kProgramSettingsKeys[i].name, values[i]));
  }
  const std::string output = profile.Text();
  CheckOnlyProgramLinesChanged(before, output, values);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Require(profile.Read(kProgramSettingsKeys[i].section, kProgramSettingsKeys[i].name) == values[i]);
    Require(profile.Write(kProgramSettingsKeys[i].section, kProgramSettingsKeys[i].name, values[i]));
  }
  Require(profile.Text() == output);
  const IniProfile reread = IniProfile::FromFile(profile.FileBytes());
  Require(reread.Text() == output);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Require(reread.Read(kProgramSettingsKeys[i].section, kProgramSettingsKeys[i].name) == values[i]);
  }
  return 0;
}
