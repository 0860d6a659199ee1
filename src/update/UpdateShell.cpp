/*
 * Formats a printf-style text and hands it to the shell's own message box.
 */
#include "update/UpdateShell.h"

#include <cstdarg>

int MessageBoxFmt(UpdateShell& shell, int kind, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  return shell.MessageBox(kind, text);
}
