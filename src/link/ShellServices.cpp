/*
 * Sends formatted log lines and message boxes to one shell shared by the whole program. SetShell
 * must install it before Shell, LogLine or MessageBoxFmt is called, since these dereference the
 * pointer.
 */
#include "link/ShellServices.h"

#include <cstdarg>

#include "lang/TextFormat.h"

namespace {
// Not owned: the shell must outlive its use here.
ShellServices* installedShell = nullptr;
}

void SetShell(ShellServices* shell) { installedShell = shell; }

ShellServices& Shell() { return *installedShell; }

bool ShellInstalled() { return installedShell != nullptr; }

void LogLine(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string line = FormatTextV(format, args);
  va_end(args);
  Shell().LogLine(line);
}

int MessageBoxFmt(int kind, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  return Shell().MessageBox(kind, text);
}
