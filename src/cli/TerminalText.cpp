/*
 * Measures, cuts and wraps UTF-8 text by counting characters rather than bytes. FitColumns and
 * WrapColumns both measure through DisplayColumns, and no function keeps state between calls.
 */
#include "cli/TerminalText.h"

namespace {

constexpr const char* kEllipsis = "…";

// Bytes after a character's first have the form 10xxxxxx: in "П" (0xD0 0x9F) only 0xD0 counts as a
// column.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

std::size_t DisplayColumns(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) {
    if (!IsContinuationByte(c)) {
      ++columns;
    }
  }
  return columns;
}

std::string FitColumns(const std::string& text, std::size_t columns) {
  if (DisplayColumns(text) <= columns) {
    return text;
  }
  // Must come before the loop: columns - 1 would wrap round to a huge number here.
  if (columns == 0) {
    return {};
  }
  // Keep columns - 1 characters and the ellipsis.
  std::size_t kept = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    while (next < text.size() && IsContinuationByte(text[next])) {
      ++next;
    }
    // One column is held back for the ellipsis: "Привет" in 4 columns keeps three characters and
    // gives "При…".
    if (kept + 1 > columns - 1) {
      break;
    }
    ++kept;
    end = next;
  }
  return text.substr(0, end) + kEllipsis;
}

std::string WrapColumns(const std::string& text, std::size_t columns, std::size_t indent) {
  std::string wrapped;
  std::size_t lineColumns = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string word = text.substr(start, end - start);
    const std::size_t wordColumns = DisplayColumns(word);
    // The 1 is the blank before the word: with 7 columns used, a word of 3 needs 11.
    if (lineColumns > 0 && lineColumns + 1 + wordColumns > columns) {
      wrapped += "\n" + std::string(indent, ' ');
      lineColumns = 0;
    } else if (lineColumns > 0) {
      wrapped += ' ';
      ++lineColumns;
    }
    wrapped += word;
    lineColumns += wordColumns;
    start = end + 1;
  }
  return wrapped;
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      line += ": ";
    } else {
      line += c;
    }
  }
  return line;
}
