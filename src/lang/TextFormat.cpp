/*
 * Formats printf-style text in two passes, one to measure and one to write, then trims it to a
 * byte limit at a character boundary.
 */
#include "lang/TextFormat.h"

#include <cstdio>
#include <vector>

std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  // With two 2-byte letters and a limit of 3, text[3] is a continuation byte, so the cut moves
  // back to 2.
  std::size_t end = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

std::string FormatTextV(const char* format, std::va_list args, std::size_t limit) {
  std::va_list measure;
  // Measuring uses up its argument list; the second pass needs args untouched.
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed <= 0) {
    return {};
  }
  std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return CutUtf8(std::string(buffer.data(), static_cast<std::size_t>(needed)), limit);
}

std::string FormatText(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}
