#include "settings/IniSettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lang/Utf8Path.h"
#include "settings/SettingsFileRights.h"

namespace {

constexpr std::uintmax_t kLargestSettingsFile = 1 << 20;

// A missing file loads as an empty one. None when the file exists but could not be read: reads then give
// their defaults, and writes must not replace a file whose content they never saw.
std::optional<IniProfile> Load(const std::string& path) {
  const std::filesystem::path name = PathFromUtf8(path);
  std::error_code error;
  // Links are followed: a dangling one counts as missing here; the replace refuses to write through it.
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return IniProfile();
  }
  // Only a regular file is read (a named pipe would hang the open). A settings file is a few hundred bytes;
  // anything this large is not one, and is neither read nor replaced.
  if (error || status.type() != std::filesystem::file_type::regular) {
    return std::nullopt;
  }
  // Another user's file is not this user's settings: neither read nor replaced.
  if (!SettingsFileIsUsers(path)) {
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (error || size > kLargestSettingsFile) {
    return std::nullopt;
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  // Read to its end, not to the size seen: the file may have changed in between, within the same bound.
  std::string content;
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (content.size() > kLargestSettingsFile) {
      return std::nullopt;
    }
  }
  if (file.bad()) {
    return std::nullopt;
  }
  return IniProfile::FromFile(content);
}

}  // namespace

std::string IntegerValue(int value) {
  return std::to_string(value);
}

std::string BoolValue(bool value) {
  return value ? "1" : "0";
}

std::optional<int> ParseDecimal(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return std::nullopt;
  }
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string digits = text.substr(first, last - first + 1);
  const char* start = digits.c_str();
  // strtol would skip blanks and accept a leading '+'; only a minus and decimal digits count here.
  const std::size_t signLength = digits[0] == '-' ? 1 : 0;
  if (digits.size() == signLength ||
      digits.find_first_not_of("0123456789", signLength) != std::string::npos) {
    return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(start, &end, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

const std::optional<IniProfile>& IniSettingsStore::Profile() {
  if (!loaded_) {
    profile_ = Load(path_);
    loaded_ = true;
  }
  return profile_;
}

std::string IniSettingsStore::ReadString(const char* section, const char* key, const std::string& fallback) {
  const std::optional<IniProfile>& profile = Profile();
  return profile ? profile->Read(section, key).value_or(fallback) : fallback;
}

int IniSettingsStore::ReadInteger(const char* section, const char* key, int fallback) {
  const std::optional<IniProfile>& profile = Profile();
  const std::optional<std::string> value = profile ? profile->Read(section, key) : std::nullopt;
  return value ? ParseDecimal(*value).value_or(fallback) : fallback;
}

bool IniSettingsStore::ReadBool(const char* section, const char* key, bool fallback) {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniSettingsStore::WriteString(const char* section, const char* key, const std::string& value) {
  return WriteValues({{section, key, value}});
}

bool IniSettingsStore::WriteInteger(const char* section, const char* key, int value) {
  return WriteString(section, key, IntegerValue(value));
}

bool IniSettingsStore::WriteBool(const char* section, const char* key, bool value) {
  return WriteString(section, key, BoolValue(value));
}

bool IniSettingsStore::WriteValues(const std::vector<SettingValue>& values) {
  const std::optional<IniProfile>& loaded = Profile();
  // A file the user made read-only stays as it is, also for root, whom its mode does not stop.
  if (!loaded || SettingsFileIsFrozen(path_)) {
    return false;
  }
  IniProfile edited = *loaded;
  for (const SettingValue& value : values) {
    if (!edited.Write(value.section, value.key, value.value)) {
      return false;
    }
  }
  if (!ReplaceFileContent(path_, edited.FileBytes(), calls_)) {
    return false;
  }
  profile_ = std::move(edited);
  return true;
}
