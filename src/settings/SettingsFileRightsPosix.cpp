#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFileRights.h"

bool SettingsFileIsUsers(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

// The mode, not the right to write: root may write a file of mode 0444, but its owner froze it.
bool SettingsFileIsFrozen(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}
