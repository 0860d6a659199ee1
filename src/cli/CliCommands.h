#pragma once

#include <string>
#include <vector>

#include "cli/CliConsole.h"
#include "link/HidTransport.h"

// velt4on-cli as a whole: reads its arguments, runs the command against the controllers on `transport` and
// returns the exit code (cli/ExitCodes.h). The language must be set before (the locale's); --lang overrides
// it.
int RunCli(const std::vector<std::string>& arguments, const CliConsole& console, HidTransport& transport);
