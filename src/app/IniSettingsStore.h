#pragma once

#include <optional>
#include <string>

#include "update/UpdateShell.h"

// The settings file, kept in the private-profile format (IniProfile): every read loads the file afresh and
// every write saves it at once, changing nothing but the value written. A file that exists but cannot be
// read, or is too large to be a settings file, gives the defaults and is never replaced.
class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(std::string path) : path_(std::move(path)) {}

  std::string ReadString(const char* section, const char* key, const std::string& fallback) override;
  int ReadInteger(const char* section, const char* key, int fallback) override;
  bool ReadBool(const char* section, const char* key, bool fallback) override;
  bool WriteString(const char* section, const char* key, const std::string& value) override;
  bool WriteInteger(const char* section, const char* key, int value) override;
  bool WriteBool(const char* section, const char* key, bool value) override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A value as a plain decimal integer (blanks around it allowed); none for anything else or out of range.
std::optional<int> ParseDecimal(const std::string& text);
