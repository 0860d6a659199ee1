#pragma once

// Windows only: text out through a Windows handle, as the programs write their standard streams.
#include <string_view>

#include "lang/WindowsApi.h"

// True for a handle of a console (not a pipe, a file or nothing).
bool IsConsoleHandle(HANDLE handle);

// Writes UTF-8 text: to a console as UTF-16 (WriteConsoleW), so that Cyrillic shows whatever its code page;
// to a pipe or a file as the bytes. False when not all of it was written.
bool WriteUtf8Text(HANDLE handle, std::string_view text);
