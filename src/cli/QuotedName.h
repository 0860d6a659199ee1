#pragma once

#include <string>

// Names from the user's file system reach the terminal as text, and a control character in one (an escape,
// a line break) would act on the terminal instead of showing. Such names are shown quoted as `ls` quotes
// them: 'report'$'\033''[2J.LDR'; names without control characters are shown as they are.
std::string QuotedName(const std::string& name);

// A line for the terminal with each control character shown as its escape (\n, \t, \033): for lines that
// carry a name among other text.
std::string EscapedControls(const std::string& line);
