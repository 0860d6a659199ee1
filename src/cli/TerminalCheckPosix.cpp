#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/TerminalCheck.h"

bool StandardInputIsTerminal() {
  return isatty(STDIN_FILENO) != 0;
}
bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}
std::size_t StandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  // A terminal that does not tell its size (a serial line, for one) may be described by the user.
  const char* columns = std::getenv("COLUMNS");
  return columns != nullptr ? std::strtoul(columns, nullptr, 10) : 0;
}
