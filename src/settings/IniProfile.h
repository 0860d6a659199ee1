#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/ProfileEncoding.h"

// The text of a settings file in the private-profile format, edited where it stands. Sections are lines
// "[name]", keys are lines "name=value" below their section; names compare without regard to (ASCII) case,
// and of duplicate sections and keys the first is the one read and the one written. A line ends at LF, at
// CR LF or at a CR alone, as files from any system end them; blanks around names and values are spaces, tabs,
// vertical tabs, form feeds and the DOS end-of-file mark (0x1A). A write replaces only the value on the key's
// own line, or adds the key after the last key of its section, or adds the section at the end of the text.
// Every other byte stays as it was: comments, blank lines, spacing, lines that are neither sections nor keys,
// the line ends (a new line takes those the text already has), a byte order mark and anything after a NUL
// byte.
class IniProfile {
 public:
  // 8-bit text, byte for byte.
  explicit IniProfile(std::string text = {}) { file_.text = std::move(text); }

  // A settings file's content, in the encoding it was written in (ProfileEncoding.h).
  static IniProfile FromFile(std::string bytes);
  // The content to write back, in the encoding it was read in.
  std::string FileBytes() const { return EncodeProfileFile(file_); }

  // The key's value without the blanks around it and without a pair of matching quotes around it; none when
  // the section or the key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;

  // False, and nothing changed, for a value holding a line break (it would start a line of its own), and for
  // text the file's encoding cannot hold.
  bool Write(std::string_view section, std::string_view key, std::string_view value);

  // The text as the profile reads it: UTF-16 files as UTF-8.
  const std::string& Text() const { return file_.text; }

 private:
  ProfileText file_;
};
