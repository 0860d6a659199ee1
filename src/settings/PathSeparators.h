#pragma once

#include <filesystem>
#include <string_view>

// The characters that separate a path's directories in UTF-8 text; the first is the one the system writes.
inline constexpr std::string_view kPathSeparators =
    std::filesystem::path::preferred_separator == '/' ? "/" : "\\/";
