#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/FileReplace.h"
#include "settings/IniProfile.h"
#include "settings/SettingsStore.h"

// One value for IniSettingsStore::WriteValues.
struct SettingValue {
  const char* section;
  const char* key;
  std::string value;
};

// Integers as decimal text, booleans as "1" and "0".
std::string IntegerValue(int value);
std::string BoolValue(bool value);

// The settings file for one operation, kept in the private-profile format (IniProfile): loaded once, at the
// first read or write, and replaced in one step by every write (FileReplace.h), changing nothing but the
// values written. A file that exists but cannot be read, is too large to be a settings file, or belongs to
// another user (SettingsFileRights.h), gives the defaults and is never replaced; a file the user made
// read-only is read but never replaced.
class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(std::string path, FileCalls calls = SystemFileCalls())
      : path_(std::move(path)), calls_(std::move(calls)) {}

  std::string ReadString(const char* section, const char* key, const std::string& fallback) override;
  int ReadInteger(const char* section, const char* key, int fallback) override;
  bool ReadBool(const char* section, const char* key, bool fallback) override;
  bool WriteString(const char* section, const char* key, const std::string& value) override;
  bool WriteInteger(const char* section, const char* key, int value) override;
  bool WriteBool(const char* section, const char* key, bool value) override;

  // Every value in one replace of the file; false, with the file as it was, when one of them cannot be
  // written or the replace fails.
  bool WriteValues(const std::vector<SettingValue>& values);

  const std::string& Path() const { return path_; }

 private:
  // The file's profile; none when the file exists but cannot be read.
  const std::optional<IniProfile>& Profile();

  std::string path_;
  FileCalls calls_;
  bool loaded_ = false;
  std::optional<IniProfile> profile_;
};

// A value as a plain decimal integer (blanks around it allowed); none for anything else or out of range.
std::optional<int> ParseDecimal(const std::string& text);
