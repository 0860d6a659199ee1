#pragma once

#include <string>

// One open settings file, for one operation. Reads never fail: a missing key or a value that is not a number
// gives the default. A write that cannot be saved returns false.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::string ReadString(const char* section, const char* key, const std::string& fallback) = 0;
  virtual int ReadInteger(const char* section, const char* key, int fallback) = 0;
  virtual bool ReadBool(const char* section, const char* key, bool fallback) = 0;
  virtual bool WriteString(const char* section, const char* key, const std::string& value) = 0;
  virtual bool WriteInteger(const char* section, const char* key, int value) = 0;
  virtual bool WriteBool(const char* section, const char* key, bool value) = 0;
};
