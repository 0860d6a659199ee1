#include "settings/IniProfile.h"

#include <algorithm>

namespace {

// 0x1A is the end-of-file mark that DOS editors left after the text. (A CR always ends a line.)
constexpr std::string_view kBlanks = " \t\v\f\x1A";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
#ifdef _WIN32
constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
constexpr std::string_view kPlatformLineEnd = "\n";
#endif

// One line of the text: its content runs from `start` to `end`; its line end (LF, CR LF or CR), if it has
// one, from `end` to `next`.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

Line LineAt(const std::string& text, std::size_t start) {
  const std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string::npos) {
    return {start, text.size(), text.size()};
  }
  const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
  return {start, end, end + (crlf ? 2 : 1)};
}

enum class LineKind { Other, Section, Key };

// What a line holds. For a key line `name` is the key and the value lies from `valueStart` to `valueEnd`;
// for a section line `name` is the section. Names and values are taken without the blanks around them. A
// line of text without an equals sign is a key without a value, which reads as missing (as on Windows);
// its value would go right after the name.
struct LineContent {
  LineKind kind = LineKind::Other;
  std::string_view name;
  bool hasValue = false;
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

std::size_t SkipBlanks(const std::string& text, std::size_t from, std::size_t end) {
  while (from < end && kBlanks.find(text[from]) != std::string_view::npos) {
    ++from;
  }
  return from;
}

std::size_t DropBlanks(const std::string& text, std::size_t from, std::size_t end) {
  while (end > from && kBlanks.find(text[end - 1]) != std::string_view::npos) {
    --end;
  }
  return end;
}

std::string_view Trimmed(const std::string& text, std::size_t from, std::size_t end) {
  from = SkipBlanks(text, from, end);
  return std::string_view(text).substr(from, DropBlanks(text, from, end) - from);
}

// `byteOrderMark`: whether a UTF-8 byte order mark may open the text (in 8-bit text; a UTF-16 file's mark is
// not part of its text).
LineContent Parse(const std::string& text, bool byteOrderMark, const Line& line) {
  std::size_t from = line.start;
  if (from == 0 && byteOrderMark && std::string_view(text).substr(0, line.end).starts_with(kByteOrderMark)) {
    from = kByteOrderMark.size();
  }
  from = SkipBlanks(text, from, line.end);
  const std::string_view content = std::string_view(text).substr(from, line.end - from);
  LineContent parsed;
  if (content.empty() || content.front() == ';') {
    return parsed;
  }
  if (content.front() == '[') {
    // The section's name runs to the line's last ']', as Windows reads it ("[A]]" names "A]"); a '[' without
    // a ']' makes no section, and no key either.
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::Section;
      parsed.name = Trimmed(text, from + 1, from + close);
    }
    return parsed;
  }
  parsed.kind = LineKind::Key;
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) {
    parsed.name = Trimmed(text, from, line.end);
    parsed.valueStart = parsed.valueEnd = DropBlanks(text, from, line.end);
    return parsed;
  }
  parsed.name = Trimmed(text, from, from + equals);
  parsed.hasValue = true;
  parsed.valueStart = SkipBlanks(text, from + equals + 1, line.end);
  parsed.valueEnd = DropBlanks(text, parsed.valueStart, line.end);
  return parsed;
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// Where a key stands in the first section of its name, and the line after which a new key of that section
// goes: the section's last key line, or its header when it has no keys.
struct KeyPlace {
  bool sectionFound = false;
  Line lastLine;
  std::optional<LineContent> key;
};

KeyPlace FindKey(const std::string& text, bool byteOrderMark, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t start = 0; start < text.size();) {
    const Line line = LineAt(text, start);
    start = line.next;
    const LineContent content = Parse(text, byteOrderMark, line);
    if (content.kind == LineKind::Section) {
      if (inSection) {
        break;
      }
      inSection = SameName(content.name, section);
      if (inSection) {
        place.sectionFound = true;
        place.lastLine = line;
      }
    } else if (inSection && content.kind == LineKind::Key) {
      // New keys go after the last line with a value, not after stray text.
      if (content.hasValue) {
        place.lastLine = line;
      }
      if (!place.key && SameName(content.name, key)) {
        place.key = content;
      }
    }
  }
  return place;
}

// The line end the text already uses, judged by its first line; for a text without one, the platform's, or
// CR LF in a UTF-16 file (which Windows tools wrote).
std::string_view LineEndOf(const std::string& text, ProfileEncoding encoding) {
  const Line first = LineAt(text, 0);
  if (first.next > first.end) {
    return std::string_view(text).substr(first.end, first.next - first.end);
  }
  return encoding == ProfileEncoding::Bytes ? kPlatformLineEnd : std::string_view("\r\n");
}

}  // namespace

IniProfile IniProfile::FromFile(std::string bytes) {
  IniProfile profile;
  profile.file_ = DecodeProfileFile(std::move(bytes));
  return profile;
}

std::optional<std::string> IniProfile::Read(std::string_view section, std::string_view key) const {
  const std::string& text = file_.text;
  const KeyPlace place = FindKey(text, file_.encoding == ProfileEncoding::Bytes, section, key);
  if (!place.key || !place.key->hasValue) {
    return std::nullopt;
  }
  std::string_view value =
      std::string_view(text).substr(place.key->valueStart, place.key->valueEnd - place.key->valueStart);
  // Windows takes a value as a C string: it ends at a NUL.
  value = value.substr(0, value.find('\0'));
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

bool IniProfile::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos || !Encodable(file_.encoding, section) ||
      !Encodable(file_.encoding, key) || !Encodable(file_.encoding, value)) {
    return false;
  }
  std::string& text = file_.text;
  const KeyPlace place = FindKey(text, file_.encoding == ProfileEncoding::Bytes, section, key);
  if (place.key) {
    const std::string equals = place.key->hasValue ? "" : "=";
    text.replace(place.key->valueStart, place.key->valueEnd - place.key->valueStart,
                 equals + std::string(value));
    return true;
  }
  const std::string_view lineEnd = LineEndOf(text, file_.encoding);
  std::string lines;
  std::size_t at = text.size();
  if (place.sectionFound) {
    at = place.lastLine.next;
  } else {
    lines.append("[").append(section).append("]").append(lineEnd);
  }
  lines.append(key).append("=").append(value).append(lineEnd);
  // The last line of a text may lack its line end; a line added after it needs one.
  if (at == text.size() && !text.empty() && text.back() != '\n' && text.back() != '\r') {
    lines.insert(0, lineEnd);
  }
  // A CR before the LF of the line that follows would join the two into one CR LF, and that line would be
  // lost; the added line ends in CR LF there.
  if (lines.back() == '\r' && at < text.size() && text[at] == '\n') {
    lines += '\n';
  }
  text.insert(at, lines);
  return true;
}
