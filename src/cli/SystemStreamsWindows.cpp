/*
 * Carries arguments, output and input lines between Windows' wide text and the program's UTF-8.
 * Console input is gathered as UTF-16 and converted once, while input from a pipe or a file is
 * taken as bytes.
 */
#include "lang/WindowsApi.h"
// After windows.h.
#include <shellapi.h>

#include "cli/SystemStreams.h"
#include "lang/ConsoleText.h"
#include "lang/Utf8Path.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // If the wide command line cannot be split, the narrow arguments serve instead.
  if (wide == nullptr) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf8FromWide(wide[i]));
  }
  ::LocalFree(wide);
  return arguments;
}

namespace {

void Write(DWORD which, std::string_view text) {
  if (!text.empty()) {
    WriteUtf8Text(::GetStdHandle(which), text);
  }
}

}  // namespace

void WriteStandardOutput(std::string_view text) {
  Write(STD_OUTPUT_HANDLE, text);
}

void WriteStandardError(std::string_view text) {
  Write(STD_ERROR_HANDLE, text);
}

std::string ReadStandardInputLine() {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  const bool console = IsConsoleHandle(handle);
  std::wstring wide;
  std::string bytes;
  // Reading one unit at a time takes nothing beyond the line end, so the next call starts at the
  // next line. A failed read ends the line like the end of input.
  for (;;) {
    DWORD got = 0;
    if (console) {
      wchar_t unit = 0;
      if (!::ReadConsoleW(handle, &unit, 1, &got, nullptr) || got == 0 || unit == L'\n') {
        break;
      }
      wide.push_back(unit);
    } else {
      char byte = 0;
      if (!::ReadFile(handle, &byte, 1, &got, nullptr) || got == 0 || byte == '\n') {
        break;
      }
      bytes.push_back(byte);
    }
  }
  // Converting the finished line keeps surrogate pairs together, which arrive as two separate
  // units.
  std::string line = console ? Utf8FromWide(wide) : bytes;
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

int DesktopLanguageIndex() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN ? 0 : 1;
}
