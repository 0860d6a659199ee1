#include "lang/Utf8Path.h"

// The system takes the bytes as they are.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(utf8);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.native();
}

bool IsSystemDevicePath(const std::string&) {
  return false;
}
