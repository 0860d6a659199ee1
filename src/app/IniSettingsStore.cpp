#include "app/IniSettingsStore.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/IniProfile.h"

namespace {

constexpr qint64 kLargestSettingsFile = 1 << 20;

// A missing file loads as an empty one. False when the file exists but could not be read: reads then give
// their defaults, and writes must not replace a file whose content they never saw.
bool Load(const std::string& path, IniProfile& profile) {
  QFile file(QString::fromStdString(path));
  if (!file.exists()) {
    return true;
  }
  // A settings file is a few hundred bytes; anything this large is not one, and is neither read nor replaced.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestSettingsFile) {
    return false;
  }
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return false;
  }
  profile = IniProfile::FromFile(content.toStdString());
  return true;
}

bool Save(const std::string& path, const IniProfile& profile) {
  const std::string text = profile.FileBytes();
  // Written beside the file and renamed over it, so a failed write never leaves half a file; where the
  // directory forbids that but the file may be written, it is written in place.
  QSaveFile file(QString::fromStdString(path));
  file.setDirectWriteFallback(true);
  return file.open(QIODevice::WriteOnly) &&
         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
         file.commit();
}

}  // namespace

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

std::string IniSettingsStore::ReadString(const char* section, const char* key, const std::string& fallback) {
  IniProfile profile;
  Load(path_, profile);
  return profile.Read(section, key).value_or(fallback);
}

int IniSettingsStore::ReadInteger(const char* section, const char* key, int fallback) {
  IniProfile profile;
  Load(path_, profile);
  const std::optional<std::string> value = profile.Read(section, key);
  return value ? ParseDecimal(*value).value_or(fallback) : fallback;
}

bool IniSettingsStore::ReadBool(const char* section, const char* key, bool fallback) {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniSettingsStore::WriteString(const char* section, const char* key, const std::string& value) {
  IniProfile profile;
  return Load(path_, profile) && profile.Write(section, key, value) && Save(path_, profile);
}

bool IniSettingsStore::WriteInteger(const char* section, const char* key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniSettingsStore::WriteBool(const char* section, const char* key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}
