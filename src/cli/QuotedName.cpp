/*
 * Makes names and lines with control characters showable, leaving text without them unchanged.
 * QuotedName switches between two kinds of shell quotes as it walks the name, while
 * EscapedControls puts bare escapes into the line; both take the escapes from ControlEscape.
 */
#include "cli/QuotedName.h"

#include <cstdio>

namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// The escape of a control byte inside $'...', as the shell reads it back.
std::string ControlEscape(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  char octal[8];
  // Three digits in every case keep a digit that follows from being read as part of the escape:
  // byte 0x1b gives \033.
  std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(c));
  return octal;
}

bool HasControls(const std::string& text) {
  for (const char c : text) {
    if (IsControl(static_cast<unsigned char>(c))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string QuotedName(const std::string& name) {
  if (!HasControls(name)) {
    return name;
  }
  // Runs of plain characters in '...', runs of control characters in $'...', side by side.
  enum class Run { None, Plain, Controls };
  Run run = Run::None;
  std::string quoted;
  for (const char character : name) {
    const auto c = static_cast<unsigned char>(character);
    const Run now = IsControl(c) ? Run::Controls : Run::Plain;
    // Quotes change only where the kind of character changes: a, line break, b becomes
    // 'a'$'\n''b'. Bytes of 0x80 and above count as plain, which keeps UTF-8 letters whole.
    if (now != run) {
      if (run != Run::None) {
        quoted += '\'';
      }
      quoted += now == Run::Controls ? "$'" : "'";
      run = now;
    }
    if (now == Run::Controls) {
      quoted += ControlEscape(c);
    } else if (c == '\'') {
      // A quote cannot be escaped inside '...', so the run is closed, an escaped quote added and
      // the run reopened.
      quoted += "'\\''";
    } else {
      quoted += character;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string EscapedControls(const std::string& line) {
  if (!HasControls(line)) {
    return line;
  }
  std::string escaped;
  for (const char character : line) {
    const auto c = static_cast<unsigned char>(character);
    escaped += IsControl(c) ? ControlEscape(c) : std::string(1, character);
  }
  return escaped;
}
