/*
 * Converts between UTF-8 and the UTF-16 that Windows uses, and builds the path functions on those
 * conversions. Each conversion calls the system twice, first for the length and then for the text,
 * and gives an empty string when the length cannot be had.
 */
#include "lang/WindowsApi.h"

#include <climits>

#include "lang/Utf8Path.h"

// Without MB_ERR_INVALID_CHARS and WC_ERR_INVALID_CHARS the system replaces what it cannot convert by
// U+FFFD instead of failing.
std::wstring WideFromUtf8(std::string_view utf8) {
  // The system takes lengths as int and treats a length of 0 as an error, so both cases end here.
  if (utf8.empty() || utf8.size() > INT_MAX) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  // As the size is passed explicitly, the result counts no terminator, and a NUL inside the text
  // is converted like any other character.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(WideFromUtf8(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.native());
}

bool IsSystemDevicePath(const std::string& utf8) {
  // Either separator after the two leading ones, as the system takes both.
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // The length test comes first, so the four indexes stay in range. "//./COM3" passes, while a
  // network path such as "\\server\share" fails at its third character.
  return utf8.size() >= 4 && separator(utf8[0]) && separator(utf8[1]) && (utf8[2] == '.' || utf8[2] == '?') &&
         separator(utf8[3]);
}
