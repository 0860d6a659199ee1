#include "lang/WindowsApi.h"
// After windows.h.
#include <string>

#include "app/InformationPlatform.h"
#include "lang/ConsoleText.h"

const char* SettingsHelpText() {
  return "Settings are kept in velt4on-update.ini beside the program when the user may write in its\n"
         "folder, else in the user's application-data folder (%APPDATA%\\velt4on-update.ini).\n";
}

// A window program gets no console: started from one with its output not redirected, it has no standard
// output and writes into the console it was started from.
bool WriteInformation(const std::string& text) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    return WriteUtf8Text(output, text);
  }
  if (::AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
    return false;
  }
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool written = WriteUtf8Text(console, text);
  ::CloseHandle(console);
  return written;
}
