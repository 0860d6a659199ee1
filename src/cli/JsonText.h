#pragma once

#include <cstdint>
#include <string>

// A small writer of one JSON object per line, enough for the command line's reports.
class JsonObject {
 public:
  JsonObject& Add(const char* key, const std::string& value);
  JsonObject& Add(const char* key, const char* value) { return Add(key, std::string(value)); }
  JsonObject& Add(const char* key, std::int64_t value);
  JsonObject& Add(const char* key, int value) { return Add(key, static_cast<std::int64_t>(value)); }
  JsonObject& Add(const char* key, unsigned value) { return Add(key, static_cast<std::int64_t>(value)); }
  JsonObject& Add(const char* key, bool value);
  JsonObject& AddNull(const char* key);
  // A value that is already JSON (an object or an array).
  JsonObject& AddRaw(const char* key, const std::string& json);
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  void Key(const char* key);
  std::string body_;
};

// A string as a JSON string literal; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
