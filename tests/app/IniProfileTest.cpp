/*
 * Tests INI reading and writing at two levels: IniProfile on bytes in memory and IniSettingsStore
 * on a real file. The constructor takes 8-bit text, while FromFile takes raw file bytes and knows
 * UTF-16 by its byte order mark; FileBytes gives the bytes back. Tables of cases supply the input,
 * and CheckSavedFiles takes them through a whole round: write the file, set three values through a
 * store, compare the bytes, then read the values through a second store.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "app/IniProfile.h"
#include "app/IniSettingsStore.h"

namespace {

using namespace std::string_literals;

// Both sides of a byte comparison go through this, so a failure shows where they differ even at a
// NUL or an odd byte.
std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      // The cast comes before the shift because char may be signed, and a negative index would
      // fall outside kHex. Byte 0x1A gives kHex[1] and kHex[10], so \x1A.
      shown += kHex[static_cast<unsigned char>(c) >> 4];
      shown += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

// A file's bytes in UTF-16, little- or big-endian; the text brings its own byte order mark where it has one.
std::string Utf16(std::u16string_view text, bool bigEndian = false) {
  std::string bytes;
  // Units are taken one by one with no check of surrogate pairs, so a case can hold half a pair.
  // U+FEFF becomes FF FE in little-endian order and FE FF in big-endian.
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST(IniProfile, ReadsTheFirstOfDuplicatesWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string text;
    // nullopt means the key is not found; a key with nothing after its equals sign is found and
    // gives an empty string.
    std::optional<std::string> lang;
  };
  // A key missing from the first section of the name is not looked for in a later one. Quotes come
  // off only as a matching pair. The s suffix keeps the full length of the NUL case; as a plain C
  // string it would end before Lang.
  const Case cases[] = {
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
      {"in an empty text", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniProfile(c.text).Read("MainSettings", "Lang"), c.lang) << c.name;
  }
}

// Files written on Windows, by hand or by old editors, read as the system's own profile functions read them.
TEST(IniProfile, ReadsFilesFromWindowsToolsAsWindowsDoes) {
  struct Case {
    const char* name;
    std::string file;
    // Read gives UTF-8 for a UTF-16 file too, so U+1F600, a surrogate pair in the file, is
    // expected as F0 9F 98 80.
    std::optional<std::string> lang;
  };
  // Ctrl-Z (0x1A) counts as a blank around brackets, names and values; its literal is split before
  // the 1 because \x1A1 would be one escape. One byte order mark is taken off, so a second stays
  // in front of the bracket and hides the section. Without a mark, the zero bytes of the units
  // stay between the letters and no name matches.
  const Case cases[] = {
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
      {"UTF-16LE with an odd last byte", Utf16(u"\uFEFF[MainSettings]\r\nLang=1") + "\x0A", "1"},
      {"UTF-16LE without a byte order mark stays 8-bit", Utf16(u"[MainSettings]\r\nLang=1\r\n"),
       std::nullopt},
      {"a second byte order mark opens no section", Utf16(u"\uFEFF\uFEFF[MainSettings]\r\nLang=1\r\n"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniProfile::FromFile(c.file).Read("MainSettings", "Lang"), c.lang) << c.name;
  }
}

// Whatever a UTF-16 file holds, read and written back untouched it gives the same bytes.
TEST(IniProfile, WritesAUtf16FileBackByteForByte) {
  // Half pairs and a trailing odd byte are not valid UTF-16 but must survive decoding. The literal
  // is split after \xDC00 because the A that follows is a hex digit. The s suffix on the last \x00
  // is what adds the byte: a plain literal would append nothing.
  const std::pair<const char*, std::string> files[] = {
      {"byte order mark only", "\xFF\xFE"},
      {"byte order mark and an odd byte", "\xFF\xFE\x41"s},
      {"an unpaired high surrogate at the end", Utf16(u"\uFEFFA=\xD800")},
      {"an unpaired low surrogate", Utf16(u"\uFEFF\xDC00"
                                          u"A=1\r\n")},
      {"a low surrogate before a high one", Utf16(u"\uFEFFA=\xDC00\xD800\r\n")},
      {"a pair", Utf16(u"\uFEFFA=\xD83D\xDE00\r\n")},
      {"NUL units", Utf16(u"\uFEFF[A]\0\r\nB=\0\r\n"s)},
      {"big-endian with an odd byte", Utf16(u"\uFEFF[MainSettings]\r\n", true) + "\x00"s},
  };
  for (const auto& [name, file] : files) {
    EXPECT_EQ(Printable(IniProfile::FromFile(file).FileBytes()), Printable(file)) << name;
  }
}

TEST(IniProfile, RefusesAValueTheFilesEncodingCannotHold) {
  const std::string file = Utf16(u"\uFEFF[DirectoryProg]\r\nPROG=old\r\n");
  IniProfile profile = IniProfile::FromFile(file);
  // 0xFF occurs nowhere in UTF-8, so this value has no UTF-16 form.
  EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", "/fw/\xFF.LDR"));
  // ED A0 80 has the shape of a UTF-8 sequence but stands for the surrogate U+D800, which UTF-8
  // does not allow.
  EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", "/fw/\xED\xA0\x80.LDR"));
  // A refused Write leaves the old value and all other bytes as they were.
  EXPECT_EQ(profile.FileBytes(), file);
  // 8-bit files take any byte, as the file system does.
  IniProfile bytes("[DirectoryProg]\nPROG=old\n");
  EXPECT_TRUE(bytes.Write("DirectoryProg", "PROG", "/fw/\xFF.LDR"));
  EXPECT_EQ(bytes.Read("DirectoryProg", "PROG"), "/fw/\xFF.LDR");
}

TEST(IniProfile, RefusesAValueThatWouldStartALine) {
  IniProfile profile("[DirectoryProg]\nPROG=old\n");
  // CR ends a line just as LF does, so either would cut the value short when read back. The first
  // value would also add a MainTop key to the section.
  for (const char* value : {"a\nMainTop=9", "a\rb", "\n"}) {
    EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", value));
  }
  EXPECT_EQ(profile.Text(), "[DirectoryProg]\nPROG=old\n");
}

// Each file is loaded, given the program's values through its keys and saved: the bytes equal the file
// except those values, the keys added at the end of their section and the section added at the end.
struct SavedFile {
  const char* name;
  std::string before;
  std::string after;
};

// The ASSERT macros need a function that returns void. A failed one leaves the loop, so later
// cases do not run; a failed EXPECT lets them go on.
void CheckSavedFiles(const std::vector<SavedFile>& cases) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString path = directory.filePath("velt4on-update.ini");
  for (const SavedFile& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(path);
    // The cases share one path, so Truncate is needed to drop what the previous case left.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.before.data(), static_cast<qint64>(c.before.size())),
              static_cast<qint64>(c.before.size()));
    // Closing flushes the write buffer, so that the store finds the whole file.
    file.close();

    IniSettingsStore store(path.toStdString());
    // The order shows in the result: where both keys are missing, MainTop is added first and Lang
    // lands below it.
    ASSERT_TRUE(store.WriteInteger("MainSettings", "MainTop", 305));
    ASSERT_TRUE(store.WriteInteger("MainSettings", "Lang", 1));
    ASSERT_TRUE(store.WriteString("DirectoryProg", "PROG", "/fw/new.LDR"));

    // The store still exists here, so its values must reach the disk by the time the Write calls
    // return, not when it is destroyed.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Printable(file.readAll().toStdString()), Printable(c.after));
    file.close();
    IniSettingsStore reread(path.toStdString());
    // The defaults differ from the expected values, so a key that was not found cannot pass.
    EXPECT_EQ(reread.ReadInteger("MainSettings", "MainTop", 0), 305);
    EXPECT_EQ(reread.ReadInteger("MainSettings", "Lang", 0), 1);
    EXPECT_EQ(reread.ReadString("DirectoryProg", "PROG", ""), "/fw/new.LDR");
  }
}

const std::string kNewProg = "[DirectoryProg]\nPROG=/fw/new.LDR\n";

TEST(IniProfileFile, EveryByteButTheProgramsValuesStays) {
  const std::string& newProg = kNewProg;
  // A new key goes below the last key of its section, ahead of blank lines, comments or junk; in a
  // section without keys it goes right below the header. Replacing 5 by 305 keeps the blanks
  // around it, while quotes around an old value go with it. A last line without its line end gets
  // one before anything is added.
  CheckSavedFiles({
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
      {"empty values", "[MainSettings]\nMainTop=\nLang = \n",
       "[MainSettings]\nMainTop=305\nLang = 1\n" + newProg},
      {"sections without keys", "[DirectoryProg]\n\n[MainSettings]\n",
       "[DirectoryProg]\nPROG=/fw/new.LDR\n\n[MainSettings]\nMainTop=305\nLang=1\n"},
      {"a section without its bracket is none", "[MainSettings\nMainTop=5\n",
       "[MainSettings\nMainTop=5\n[MainSettings]\nMainTop=305\nLang=1\n" + newProg},
      {"a quoted value", "[DirectoryProg]\r\nPROG=\"D:\\fw\\old.LDR\" \r\n",
       "[DirectoryProg]\r\nPROG=/fw/new.LDR \r\n[MainSettings]\r\nMainTop=305\r\nLang=1\r\n"},
  });
}

// Files from Windows tools keep their own line ends and encoding; lines added to them take the same.
TEST(IniProfileFile, FilesFromWindowsToolsKeepTheirForm) {
  const std::string crlfProg = "[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n";
  // In the mixed CR and LF case, Lang=1 with a lone CR would join the blank line's LF into one
  // CRLF and swallow that line, so CRLF is written. A Ctrl-Z keeps its place and gets a line end
  // when something is added behind it. The odd last byte of a UTF-16 file stays last, after the
  // added lines. With only a byte order mark there is no line end to copy, and CRLF is used.
  CheckSavedFiles({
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
           "\x7F"},
      {"UTF-16LE without a line yet", "\xFF\xFE",
       Utf16(u"\uFEFF[MainSettings]\r\nMainTop=305\r\nLang=1\r\n[DirectoryProg]\r\nPROG=/fw/new.LDR\r\n")},
  });
}

}  // namespace
