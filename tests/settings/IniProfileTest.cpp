/*
 * Checks how INI text is read, changed and written back, in memory through IniProfile and on disk
 * through IniSettingsStore. The rule behind most tests is that bytes the program did not mean to
 * change stay as they were, whatever the encoding or line ends. The larger case tables come from
 * ProfileCases.h, and the loops name the case that failed. File contents are compared through
 * Printable, so that a difference in control or non-ASCII bytes can be read in the test output.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ProfileCases.h"
#include "ScratchDirectory.h"
#include "settings/IniProfile.h"
#include "settings/IniSettingsStore.h"

namespace {

using namespace std::string_literals;
using namespace profile_cases;

// The casts to unsigned char matter where char is signed: 0xFF would otherwise be -1, count as a
// control character and give a negative index into kHex. With them it is shown as \xFF.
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
  for (const ReadCase& c : NameCases()) {
    EXPECT_EQ(IniProfile(c.file).Read("MainSettings", "Lang"), c.lang) << c.name;
  }
}

// Files written on Windows, by hand or by old editors, read as the system's own profile functions read them.
TEST(IniProfile, ReadsFilesFromWindowsToolsAsWindowsDoes) {
  for (const ReadCase& c : WindowsToolCases()) {
    EXPECT_EQ(IniProfile::FromFile(c.file).Read("MainSettings", "Lang"), c.lang) << c.name;
  }
}

// Whatever a UTF-16 file holds, read and written back untouched it gives the same bytes.
TEST(IniProfile, WritesAUtf16FileBackByteForByte) {
  // The s suffix keeps NULs that would end a plain literal. The unpaired low surrogate is split
  // into two literals because a hex escape takes in all hex digits that follow, and the A of the
  // key is one.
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
  // The byte FF occurs nowhere in UTF-8, and ED A0 80 below would stand for the surrogate D800, so
  // neither has a UTF-16 form. A refused write must leave the profile as it was.
  EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", "/fw/\xFF.LDR"));
  EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", "/fw/\xED\xA0\x80.LDR"));
  EXPECT_EQ(profile.FileBytes(), file);
  // 8-bit files take any byte, as the file system does.
  IniProfile bytes("[DirectoryProg]\nPROG=old\n");
  EXPECT_TRUE(bytes.Write("DirectoryProg", "PROG", "/fw/\xFF.LDR"));
  EXPECT_EQ(bytes.Read("DirectoryProg", "PROG"), "/fw/\xFF.LDR");
}

TEST(IniProfile, RefusesAValueThatWouldStartALine) {
  IniProfile profile("[DirectoryProg]\nPROG=old\n");
  // Saved as it is, the first value would come back as PROG=a and a separate key MainTop=9. A lone
  // carriage return is refused as well.
  for (const char* value : {"a\nMainTop=9", "a\rb", "\n"}) {
    EXPECT_FALSE(profile.Write("DirectoryProg", "PROG", value));
  }
  EXPECT_EQ(profile.Text(), "[DirectoryProg]\nPROG=old\n");
}

// Each file is loaded, given the program's values through its keys and saved.
void CheckSavedFiles(const std::vector<SavedFile>& cases) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.IsValid());
  const std::string path = directory.FilePath("velt4on-update.ini");
  for (const SavedFile& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(path, c.before));

    // Created only after the case's bytes are on disk, since all cases share one path.
    IniSettingsStore store(path);
    ASSERT_TRUE(store.WriteInteger("MainSettings", "MainTop", 305));
    ASSERT_TRUE(store.WriteInteger("MainSettings", "Lang", 1));
    ASSERT_TRUE(store.WriteString("DirectoryProg", "PROG", "/fw/new.LDR"));

    EXPECT_EQ(Printable(ReadBytes(path)), Printable(c.after));
    // A second store has to get the values from the file. The defaults 0 and empty differ from
    // what is expected, so a key that was not saved fails the test.
    IniSettingsStore reread(path);
    EXPECT_EQ(reread.ReadInteger("MainSettings", "MainTop", 0), 305);
    EXPECT_EQ(reread.ReadInteger("MainSettings", "Lang", 0), 1);
    EXPECT_EQ(reread.ReadString("DirectoryProg", "PROG", ""), "/fw/new.LDR");
  }
}

TEST(IniProfileFile, EveryByteButTheProgramsValuesStays) {
  CheckSavedFiles(KeptByteCases());
}

TEST(IniProfileFile, FilesFromWindowsToolsKeepTheirForm) {
  CheckSavedFiles(WindowsToolSavedCases());
}

}  // namespace
