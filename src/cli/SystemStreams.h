#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where velt4on-cli meets its system, one small source per platform: its arguments, its standard streams and
// the language of the user's desktop. Text is UTF-8 on both sides of these calls.

// The arguments after the program's name. Windows: from the wide command line, since main's narrow argv is
// in the ANSI code page and loses every character outside it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output and error. Windows: a console is written as UTF-16 (WriteConsoleW), so that Cyrillic shows
// whatever its code page; a pipe or a file gets the UTF-8 bytes.
void WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
// One line from standard input without its line end; empty at the end of input. Windows: a console is read
// as UTF-16 (ReadConsoleW).
std::string ReadStandardInputLine();

// The language of the user's desktop where no locale variable says one: Windows' user interface language
// (0 Russian, 1 English, as LanguageIndex); elsewhere English.
int DesktopLanguageIndex();
