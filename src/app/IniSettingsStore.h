#pragma once

#include <optional>
#include <string>

#include "link/ShellServices.h"

// A settings file in INI format, read and written through SimpleIni: plain key=value lines, keys in the order
// they were first written, a rewritten key in its old line, unknown keys and sections kept. Every read loads
// the file afresh and every write saves it at once, in the line ends the file already had (LF for a new
// file).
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
