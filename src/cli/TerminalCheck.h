#pragma once

#include <cstddef>

// Whether the process's standard streams are terminals (one small file per platform).
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
// The width of the terminal on standard error in columns; 0 when it is not a terminal or will not tell.
std::size_t StandardErrorColumns();
