#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Odd settings files, shared by the profile editor's own tests and by the Windows test that holds the editor
// against the system's profile functions (tests/windows/ProfileAgreementTest.cpp). Each case says what the
// editor reads from, or writes into, the file; `windows` is set where the system's functions differ from the
// editor on purpose, and says why. Where Wine, not Windows, is what differs, the note begins with "Wine:" and
// the case is not compared under Wine.

namespace profile_cases {

using namespace std::string_literals;

// A file's bytes in UTF-16, little- or big-endian; the text brings its own byte order mark where it has one.
inline std::string Utf16(std::u16string_view text, bool bigEndian = false) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Wine 8 reads the odd last byte of a UTF-16 file together with whatever byte follows it in memory as one
// more character of the last line (seen as U+007F, and as a character outside the code page, from run to
// run); the editor keeps the odd byte apart from the text and writes it back.
inline constexpr const char* kWineOddByte =
    "Wine: the odd last byte of a UTF-16 file becomes an undefined character of the last value";

// The value of Lang in [MainSettings] as the editor reads it from `file`; none: the key is missing.
struct ReadCase {
  const char* name;
  std::string file;
  std::optional<std::string> lang;
  const char* windows = nullptr;
};

// Sections and keys: the first of duplicates, names in any case, blanks and quotes.
inline std::vector<ReadCase> NameCases() {
  return {
      {"first of two keys", "[MainSettings]\nLang=1\nLang=0\n", "1"},
      {"names in any case", "[mainSETTINGS]\nLANG=1\n", "1"},
      {"blanks around name and value", "[ MainSettings ]\n \tLang \t= \t1 \t\r\n", "1"},
      {"text after the closing bracket", "[MainSettings] ; ours\nLang=1\n", "1"},
      {"byte order mark before the section", "\xEF\xBB\xBF[MainSettings]\nLang=1\n", "1"},
      {"a NUL on an earlier line", "[MainSettings]\nA=\0\nLang=1\n"s, "1"},
      {"double quotes", "[MainSettings]\nLang=\"a b\"\n", "a b"},
      {"single quotes", "[MainSettings]\nLang='a b'\n", "a b"},
      {"unmatched quote", "[MainSettings]\nLang=\"a b\n", "\"a b"},
      {"empty value", "[MainSettings]\nLang=\n", ""},
      {"only in a later section of the same name", "[MainSettings]\nA=1\n[MainSettings]\nLang=1\n",
       std::nullopt},
      {"before any section", "Lang=1\n[MainSettings]\n", std::nullopt},
      {"in another section", "[MainSettingsX]\nLang=1\n", std::nullopt},
      {"in a comment", "[MainSettings]\n;Lang=1\n", std::nullopt},
      {"without an equals sign", "[MainSettings]\nLang 1\n", std::nullopt},
      {"below a section without its bracket", "[MainSettings\nLang=1\n", std::nullopt},
      {"below a section line with a second closing bracket", "[MainSettings]]\nLang=1\n", std::nullopt},
      {"below a section line with text and a bracket after it", "[MainSettings] x]\nLang=1\n", std::nullopt},
      {"below two sections on one line", "[MainSettings][Other]\nLang=1\n", std::nullopt},
      {"after the bare name on a line of its own", "[MainSettings]\nLang\nLang=1\n", std::nullopt},
      {"up to a NUL inside the value", "[MainSettings]\nLang=1\0x\n"s, "1"},
      {"in an empty text", "", std::nullopt},
  };
}

// Files written on Windows, by hand or by old editors: line ends, Ctrl-Z, UTF-16.
inline std::vector<ReadCase> WindowsToolCases() {
  return {
      {"lines ended by CR alone", "[Other]\rA=1\r[MainSettings]\rLang=1\r", "1"},
      {"CR alone, the last line without its end", "[MainSettings]\rDebug=1\rLang=1", "1"},
      {"a lone CR inside a CRLF file", "[MainSettings]\r\nDebug=1\rLang=1\r\n", "1"},
      {"LF CR line ends", "[MainSettings]\n\rLang=1\n\r", "1"},
      {"a Ctrl-Z after the value", "[MainSettings]\r\nLang=1\x1A", "1"},
      {"a Ctrl-Z on a line of its own", "[MainSettings]\r\nLang=1\r\n\x1A", "1"},
      {"Ctrl-Z around names and values",
       "\x1A[\x1AMainSettings]\x1A\r\n\x1ALang\x1A=\x1A"
       "1\x1A\r\n",
       "1"},
      {"UTF-16LE with a byte order mark", Utf16(u"\uFEFF[MainSettings]\r\nLang=1\r\n"), "1"},
      {"UTF-16BE with a byte order mark", Utf16(u"\uFEFF[MainSettings]\r\nLang=1\r\n", true), "1"},
      {"UTF-16LE with CR alone and Ctrl-Z", Utf16(u"\uFEFF[MainSettings]\rLang=1\x1A\r"), "1"},
      {"UTF-16LE, Cyrillic", Utf16(u"\uFEFF[MainSettings]\r\nLang=Русский\r\n"), "Русский"},
      {"UTF-16LE, a character beyond 16 bits", Utf16(u"\uFEFF[MainSettings]\r\nLang=\U0001F600\r\n"),
       "\xF0\x9F\x98\x80"},
      {"UTF-16LE with an odd last byte", Utf16(u"\uFEFF[MainSettings]\r\nLang=1") + "\x0A", "1",
       kWineOddByte},
      {"UTF-16LE without a byte order mark stays 8-bit", Utf16(u"[MainSettings]\r\nLang=1\r\n"),
       std::nullopt},
      {"a second byte order mark opens no section", Utf16(u"\uFEFF\uFEFF[MainSettings]\r\nLang=1\r\n"),
       std::nullopt},
  };
}

// A value read as an integer. The editor takes plain decimal text only and gives the default for anything
// else, so that a mistyped value never becomes a position or a switch; GetPrivateProfileInt reads the number
// at the start of the text, in hexadecimal after "0x", and 0 where there is none. `windows` is what it gives
// where the two differ (as Wine 8 gives it), `why` says how. A negative value reads as itself in the editor
// and under Wine; whether Windows itself reads it so is not checked here.
struct IntegerCase {
  const char* text;
  std::optional<int> value;
  std::optional<int> windows = std::nullopt;
  const char* why = nullptr;
};

inline std::vector<IntegerCase> IntegerCases() {
  return {
      {"12", 12},
      {" -7 ", -7},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt, -2147483647 - 1, "Windows wraps past the largest integer"},
      {"abc", std::nullopt, 0, "no number: Windows gives 0, not the default"},
      {"12abc", std::nullopt, 12, "Windows takes the digits before the first other character"},
      {"+5", std::nullopt, 5, "Windows takes a plus sign"},
      {"0x10", std::nullopt, 16, "Windows reads hexadecimal after 0x"},
      {"-", std::nullopt, 0, "no number: Windows gives 0, not the default"},
      {"", std::nullopt},
      {"1 2", std::nullopt, 1, "Windows takes the digits before the first other character"},
  };
}

// A file given the program's values (MainTop 305 and Lang 1 in [MainSettings], PROG /fw/new.LDR in
// [DirectoryProg]) and saved: the bytes equal the file except those values, the keys added at the end of
// their section and the section added at the end. `windows`: where the system reads the file before the
// save otherwise.
struct SavedFile {
  const char* name;
  std::string before;
  std::string after;
  const char* windows = nullptr;
};

inline const std::string kNewProg = "[DirectoryProg]\nPROG=/fw/new.LDR\n";

// Every byte but the program's values stays.
inline std::vector<SavedFile> KeptByteCases() {
  const std::string& newProg = kNewProg;
  return {
      {"lines without an equals sign and binary garbage",
       "\x01\x02garbage\n[MainSettings]\nno equals here\nMainTop=5\n\xFF\xFE\x80junk\n"
       "[DirectoryProg]\nPROG=/fw/old.LDR\nstray line\n",
       "\x01\x02garbage\n[MainSettings]\nno equals here\nMainTop=305\nLang=1\n\xFF\xFE\x80junk\n"
       "[DirectoryProg]\nPROG=/fw/new.LDR\nstray line\n"},
      {"bytes after a NUL", "[MainSettings]\nMainTop=5\nNote=a\0b\n[Other]\nKeepMe=yes\n"s,
       "[MainSettings]\nMainTop=305\nNote=a\0b\nLang=1\n[Other]\nKeepMe=yes\n"s + newProg},
      {"comments where they were",
       "; head\n[MainSettings]\n; position\nMainTop=5\n\n; the rest\n[DirectoryProg]\n; last\nPROG=x\n; "
       "tail\n",
       "; head\n[MainSettings]\n; position\nMainTop=305\nLang=1\n\n; the rest\n[DirectoryProg]\n; last\n"
       "PROG=/fw/new.LDR\n; tail\n"},
      {"byte order mark and CRLF", "\xEF\xBB\xBF[MainSettings]\r\nMainTop=5\r\n",
       "\xEF\xBB\xBF[MainSettings]\r\nMainTop=305\r\nLang=1\r\n[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n"},
      {"spacing", "[ MainSettings ]\n  MainTop = 5  \nFoo = bar\n\tLang\t=\t0\t\n",
       "[ MainSettings ]\n  MainTop = 305  \nFoo = bar\n\tLang\t=\t1\t\n" + newProg},
      {"sections of one name in other cases stay apart",
       "[Other]\nA=1\n[mainsettings]\nmaintop=5\n[other]\nA=2\n",
       "[Other]\nA=1\n[mainsettings]\nmaintop=305\nLang=1\n[other]\nA=2\n" + newProg},
      {"the first of duplicate keys and sections is replaced",
       "[MainSettings]\nLang=0\nMainTop=5\nLang=0\nA=1\nA=2\n[MainSettings]\nMainTop=6\n"
       "[DirectoryProg]\nPROG=old\n[DirectoryProg]\nPROG=second\n",
       "[MainSettings]\nLang=1\nMainTop=305\nLang=0\nA=1\nA=2\n[MainSettings]\nMainTop=6\n"
       "[DirectoryProg]\nPROG=/fw/new.LDR\n[DirectoryProg]\nPROG=second\n"},
      {"the last line without its line end", "[MainSettings]\nMainTop=5",
       "[MainSettings]\nMainTop=305\nLang=1\n" + newProg},
      {"a foreign last line without its line end", "[Other]\nK=v",
       "[Other]\nK=v\n[MainSettings]\nMainTop=305\nLang=1\n" + newProg},
      {"a bare key line takes its value", "[MainSettings]\nLang\nMainTop=5\n",
       "[MainSettings]\nLang=1\nMainTop=305\n" + newProg},
      {"a value with a NUL is replaced whole", "[MainSettings]\nLang=0\0x\nMainTop=5\n"s,
       "[MainSettings]\nLang=1\nMainTop=305\n"s + newProg},
      {"empty values", "[MainSettings]\nMainTop=\nLang = \n",
       "[MainSettings]\nMainTop=305\nLang = 1\n" + newProg},
      {"sections without keys", "[DirectoryProg]\n\n[MainSettings]\n",
       "[DirectoryProg]\nPROG=/fw/new.LDR\n\n[MainSettings]\nMainTop=305\nLang=1\n"},
      {"a section without its bracket is none", "[MainSettings\nMainTop=5\n",
       "[MainSettings\nMainTop=5\n[MainSettings]\nMainTop=305\nLang=1\n" + newProg},
      {"a quoted value", "[DirectoryProg]\r\nPROG=\"D:\\fw\\old.LDR\" \r\n",
       "[DirectoryProg]\r\nPROG=/fw/new.LDR \r\n[MainSettings]\r\nMainTop=305\r\nLang=1\r\n"},
  };
}

// Files from Windows tools keep their own line ends and encoding; lines added to them take the same.
inline std::vector<SavedFile> WindowsToolSavedCases() {
  const std::string crlfProg = "[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n";
  return {
      {"CR alone", "[MainSettings]\rMainTop=5\r",
       "[MainSettings]\rMainTop=305\rLang=1\r[DirectoryProg]\rPROG=/fw/new.LDR\r"},
      {"a lone CR inside a CRLF file", "[MainSettings]\r\nDebug=1\rMainTop=5\r\n",
       "[MainSettings]\r\nDebug=1\rMainTop=305\r\nLang=1\r\n" + crlfProg},
      {"an added CR line before an LF keeps the blank line", "[MainSettings]\rMainTop=5\n\n[Other]\rA=1\r",
       "[MainSettings]\rMainTop=305\nLang=1\r\n\n[Other]\rA=1\r[DirectoryProg]\rPROG=/fw/new.LDR\r"},
      {"a Ctrl-Z after the last value", "[MainSettings]\r\nLang=0\x1A",
       "[MainSettings]\r\nLang=1\x1A\r\nMainTop=305\r\n" + crlfProg},
      {"a Ctrl-Z at the end of the file", "[MainSettings]\r\nLang=0\r\n\x1A",
       "[MainSettings]\r\nLang=1\r\nMainTop=305\r\n\x1A\r\n" + crlfProg},
      {"UTF-16LE", Utf16(u"\uFEFF[MainSettings]\r\nMainTop=5\r\n"),
       Utf16(u"\uFEFF[MainSettings]\r\nMainTop=305\r\nLang=1\r\n[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n")},
      {"UTF-16BE", Utf16(u"\uFEFF[MainSettings]\r\nMainTop=5\r\n", true),
       Utf16(u"\uFEFF[MainSettings]\r\nMainTop=305\r\nLang=1\r\n[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n",
             true)},
      {"UTF-16LE with Cyrillic, an unpaired surrogate and an odd byte",
       Utf16(u"\uFEFF; Настройки \xD800\r\n[MainSettings]\r\nMainTop=5") + "\x7F",
       Utf16(u"\uFEFF; Настройки \xD800\r\n[MainSettings]\r\nMainTop=305\r\nLang=1\r\n"
             u"[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n") +
           "\x7F",
       kWineOddByte},
      {"UTF-16LE without a line yet", "\xFF\xFE",
       Utf16(u"\uFEFF[MainSettings]\r\nMainTop=305\r\nLang=1\r\n[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n")},
  };
}

}  // namespace profile_cases
