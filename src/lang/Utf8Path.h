#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths and texts travel through the program as UTF-8. Windows takes them as UTF-16, where the narrow calls
// would read them in the ANSI code page instead; these conversions never throw.

// The path a UTF-8 string names. Windows: bytes that are not UTF-8 become U+FFFD, a name no file has.
std::filesystem::path PathFromUtf8(const std::string& utf8);
// A path as UTF-8. Windows: a lone surrogate becomes U+FFFD.
std::string Utf8FromPath(const std::filesystem::path& path);

// Whether a path names a device or a pipe by the system's own prefix (Windows: \\.\ and \\?\): such a path
// is shown as given, since making it absolute would turn it into a file on the current drive. Never on
// POSIX systems.
bool IsSystemDevicePath(const std::string& utf8);

#ifdef _WIN32
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
#endif
