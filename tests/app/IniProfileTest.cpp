#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "app/IniProfile.h"
#include "app/IniSettingsStore.h"

namespace {

using namespace std::string_literals;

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
      shown += kHex[static_cast<unsigned char>(c) >> 4];
      shown += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(IniProfile, ReadsTheFirstOfDuplicatesWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> lang;
  };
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

TEST(IniProfile, RefusesAValueThatWouldStartALine) {
  IniProfile profile("[DirectoryProg]\nPROG=old\n");
  for (const char* value : {"a\nMainTop=9", "a\rb", "\n"}) {
    EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", value));
  }
  EXPECT_EQ(profile.Text(), "[DirectoryProg]\nPROG=old\n");
}

// Each file is loaded, given the program's values through its keys and saved: the bytes equal the file
// except those values, the keys added at the end of their section and the section added at the end.
TEST(IniProfileFile, EveryByteButTheProgramsValuesStays) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string newProg = "[DirectoryProg]\nPROG=/fw/new.LDR\n";
  const Case cases[] = {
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
  };
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString path = directory.filePath("velt4on-update.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.before.data(), static_cast<qint64>(c.before.size())),
              static_cast<qint64>(c.before.size()));
    file.close();

    IniSettingsStore store(path.toStdString());
    ASSERT_TRUE(store.WriteInteger("MainSettings", "MainTop", 305));
    ASSERT_TRUE(store.WriteInteger("MainSettings", "Lang", 1));
    ASSERT_TRUE(store.WriteString("DirectoryProg", "PROG", "/fw/new.LDR"));

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Printable(file.readAll().toStdString()), Printable(c.after));
    file.close();
    EXPECT_EQ(store.ReadInteger("MainSettings", "MainTop", 0), 305);
    EXPECT_EQ(store.ReadInteger("MainSettings", "Lang", 0), 1);
    EXPECT_EQ(store.ReadString("DirectoryProg", "PROG", ""), "/fw/new.LDR");
  }
}

}  // namespace
