#pragma once

#include <string>
#include <string_view>

// Text that a controller reports in 8-bit characters is read as Windows-1251 (the Cyrillic code page of the
// controllers' makers and of the program's window). ASCII stays as it is; control characters and the one
// unassigned byte become '?', so a name can never break a log line or its columns.
std::string Cp1251ToUtf8(std::string_view text);
