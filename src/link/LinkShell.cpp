/*
 * Formats a printf-style line and hands it to the given shell.
 */
#include "link/LinkShell.h"

#include <cstdarg>

void LogLine(LinkShell& shell, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string line = FormatTextV(format, args);
  va_end(args);
  shell.LogLine(line);
}
