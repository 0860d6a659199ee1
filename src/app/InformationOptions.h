#pragma once

#include <optional>
#include <string>

// `--help` and `--version` are answered before anything else starts: no window, no single-instance lock, no
// display needed. Any other argument is left to the toolkit and otherwise ignored, as the program always did.

// The text that the first of these options asks for, or nothing when the program should start as usual.
std::optional<std::string> InformationOptionText(int argc, const char* const* argv);

// Prints that text to standard output. The exit code for main (0, or 1 when the text could not be written),
// or nothing when the program should start as usual.
std::optional<int> PrintInformationOption(int argc, const char* const* argv);
