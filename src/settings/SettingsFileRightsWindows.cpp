/*
 * Goes by the read-only attribute alone, not by ownership or access rights; a directory, or a path
 * whose attributes cannot be read, is not frozen.
 */
#include "lang/WindowsApi.h"

#include "lang/Utf8Path.h"
#include "settings/SettingsFileRights.h"

bool SettingsFileIsUsers(const std::string&) {
  return true;
}

bool SettingsFileIsFrozen(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
