#include <io.h>
#include <stdio.h>

#include "cli/TerminalCheck.h"

bool StandardInputIsTerminal() {
  return _isatty(_fileno(stdin)) != 0;
}
bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}
