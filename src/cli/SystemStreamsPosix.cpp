/*
 * Passes arguments and streams through as bytes, with no conversion of the text.
 */
#include <cstdio>
#include <iostream>

#include "cli/SystemStreams.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {
void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Text without a line end, such as a prompt or a progress bar, would otherwise stay in the
  // buffer of standard output.
  std::fflush(stream);
}
}  // namespace

void WriteStandardOutput(std::string_view text) {
  Write(stdout, text);
}

void WriteStandardError(std::string_view text) {
  Write(stderr, text);
}

std::string ReadStandardInputLine() {
  std::string line;
  // At the end of input this leaves the line empty.
  std::getline(std::cin, line);
  return line;
}

// Without a locale the untranslated texts, English, are what programs speak here.
int DesktopLanguageIndex() {
  return 1;
}
