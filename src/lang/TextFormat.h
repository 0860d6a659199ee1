#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Lets GCC and Clang check printf-style arguments against their format; other compilers skip the check.
#if defined(__GNUC__) || defined(__clang__)
#define VELT4ON_PRINTF(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define VELT4ON_PRINTF(formatIndex, firstArgument)
#endif

// Every formatted text of the program goes through a 1000-byte buffer: at most this many bytes of text.
inline constexpr std::size_t kMaxFormattedText = 999;

// printf-style formatting into a std::string, cut to `limit` bytes without splitting a UTF-8 character.
std::string FormatText(const char* format, ...) VELT4ON_PRINTF(1, 2);
std::string FormatTextV(const char* format, std::va_list args, std::size_t limit = kMaxFormattedText);

// Cuts UTF-8 text to at most `limit` bytes, never inside a multi-byte character.
std::string CutUtf8(std::string text, std::size_t limit);
