#include "app/IniProfile.h"

#include <algorithm>

namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
#ifdef _WIN32
constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
constexpr std::string_view kPlatformLineEnd = "\n";
#endif

// One line of the text: its content runs from `start` to `end`; its line end, if it has one, from `end` to
// `next`.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

Line LineAt(const std::string& text, std::size_t start) {
  const std::size_t newline = text.find('\n', start);
  if (newline == std::string::npos) {
    return {start, text.size(), text.size()};
  }
  const std::size_t end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
  return {start, end, newline + 1};
}

enum class LineKind { Other, Section, Key };

// What a line holds. For a key line `name` is the key and the value lies from `valueStart` to `valueEnd`;
// for a section line `name` is the section. Names and values are taken without the blanks around them.
struct LineContent {
  LineKind kind = LineKind::Other;
  std::string_view name;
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

LineContent Parse(const std::string& text, const Line& line) {
  std::size_t from = line.start;
  if (from == 0 && std::string_view(text).substr(0, line.end).starts_with(kByteOrderMark)) {
    from = kByteOrderMark.size();
  }
  from = SkipBlanks(text, from, line.end);
  const std::string_view content = std::string_view(text).substr(from, line.end - from);
  LineContent parsed;
  if (content.empty() || content.front() == ';') {
    return parsed;
  }
  if (content.front() == '[') {
    // A '[' without its ']' makes no section, and no key either.
    const std::size_t close = content.find(']');
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::Section;
      parsed.name = Trimmed(text, from + 1, from + close);
    }
    return parsed;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) {
    return parsed;
  }
  parsed.kind = LineKind::Key;
  parsed.name = Trimmed(text, from, from + equals);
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

KeyPlace FindKey(const std::string& text, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t start = 0; start < text.size();) {
    const Line line = LineAt(text, start);
    start = line.next;
    const LineContent content = Parse(text, line);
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
      place.lastLine = line;
      if (!place.key && SameName(content.name, key)) {
        place.key = content;
      }
    }
  }
  return place;
}

// The line end the text already uses, judged by its first line; the platform's for a text without one.
std::string_view LineEndOf(const std::string& text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) {
    return kPlatformLineEnd;
  }
  return newline > 0 && text[newline - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

}  // namespace

std::optional<std::string> IniProfile::Read(std::string_view section, std::string_view key) const {
  const KeyPlace place = FindKey(text_, section, key);
  if (!place.key) {
    return std::nullopt;
  }
  std::string_view value =
      std::string_view(text_).substr(place.key->valueStart, place.key->valueEnd - place.key->valueStart);
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

bool IniProfile::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return false;
  }
  const KeyPlace place = FindKey(text_, section, key);
  if (place.key) {
    text_.replace(place.key->valueStart, place.key->valueEnd - place.key->valueStart, value);
    return true;
  }
  const std::string_view lineEnd = LineEndOf(text_);
  std::string lines;
  std::size_t at = text_.size();
  if (place.sectionFound) {
    at = place.lastLine.next;
  } else {
    lines.append("[").append(section).append("]").append(lineEnd);
  }
  lines.append(key).append("=").append(value).append(lineEnd);
  // The last line of a text may lack its line end; a line added after it needs one.
  if (at == text_.size() && !text_.empty() && text_.back() != '\n') {
    lines.insert(0, lineEnd);
  }
  text_.insert(at, lines);
  return true;
}
