/*
 * Asks the C runtime whether a stream is a terminal and the console for its width.
 */
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "cli/TerminalCheck.h"

bool StandardInputIsTerminal() {
  return _isatty(_fileno(stdin)) != 0;
}
bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}
std::size_t StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  // Both edges are inclusive: 0 to 119 is 120 columns.
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}
