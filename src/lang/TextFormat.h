#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Every formatted text of the program goes through a 1000-byte buffer: at most this many bytes of text.
inline constexpr std::size_t kMaxFormattedText = 999;

// printf-style formatting into a std::string, cut to `limit` bytes without splitting a UTF-8 character.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, std::va_list args, std::size_t limit = kMaxFormattedText);

// Cuts UTF-8 text to at most `limit` bytes, never inside a multi-byte character.
std::string CutUtf8(std::string text, std::size_t limit);
