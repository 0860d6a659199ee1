#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "settings/SettingsLocation.h"

namespace {

std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string AccountHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

// Ownership, not only the right to write: root may write anywhere. A folder others may write too (a shared
// /tmp, sticky or not) could hold a file another user planted; one the user cannot write after all (a
// read-only mount) would keep no settings. And a copy in a folder where installed programs live is the
// system's whoever owns the folder (root owns /usr/bin): run by root, it must not make root's settings
// everyone's.
bool DirectoryIsUsers(const std::string& directory) {
  struct stat info {};
  return !IsSystemProgramDirectory(directory) && ::stat(directory.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         ::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string UserConfigDirectory() {
  const std::string configHome = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
  if (!configHome.empty()) {
    return configHome;
  }
  std::string home = AbsoluteFromEnvironment("HOME");
  if (home.empty()) {
    home = AccountHome();
  }
  return home.empty() ? std::string() : home + (home.back() == '/' ? ".config" : "/.config");
}
