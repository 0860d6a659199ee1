#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProfileCases.h"
#include "ScratchDirectory.h"
#include "lang/Utf8Path.h"
#include "settings/IniSettingsStore.h"

namespace {

TEST(SettingsValues, OnlyPlainDecimalTextIsANumber) {
  for (const profile_cases::IntegerCase& c : profile_cases::IntegerCases()) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(SettingsStoreFile, RefusesWhatItCannotWriteSafely) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.IsValid());
  IniSettingsStore store(directory.FilePath("settings.ini"));
  // A line break would smuggle another line into the file.
  EXPECT_FALSE(store.WriteString("DirectoryProg", "PROG", "a\nMainTop=9"));
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(directory.FilePath("settings.ini"))));

  // Something far too large to be a settings file is neither read nor replaced.
  const std::string huge = directory.FilePath("huge.ini");
  ASSERT_TRUE(WriteBytes(huge, "[MainSettings]\nMainTop=5\n" + std::string(2 << 20, ';')));
  IniSettingsStore oversized(huge);
  EXPECT_EQ(oversized.ReadInteger("MainSettings", "MainTop", 77), 77);
  EXPECT_FALSE(oversized.WriteInteger("MainSettings", "MainTop", 1));
  EXPECT_EQ(ReadBytes(huge).size(), 25u + (2u << 20));

  IniSettingsStore nowhere(directory.FilePath("missing/settings.ini"));
  EXPECT_FALSE(nowhere.WriteInteger("MainSettings", "MainTop", 1));
  EXPECT_EQ(nowhere.ReadInteger("MainSettings", "MainTop", 77), 77);

  // A folder in the file's place is no settings file either.
  const std::string folder = directory.FilePath("folder.ini");
  ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(folder)));
  IniSettingsStore notAFile(folder);
  EXPECT_EQ(notAFile.ReadInteger("MainSettings", "MainTop", 77), 77);
  EXPECT_FALSE(notAFile.WriteInteger("MainSettings", "MainTop", 1));
}

// Paths are UTF-8 on every system, also where the system's narrow strings are in another code page.
// A file the user made read-only is the user's choice: read, and kept as it is (root, whom the mode does not
// stop, included).
TEST(SettingsStoreFile, AReadOnlyFileIsReadAndNeverReplaced) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.IsValid());
  const std::string path = directory.FilePath("frozen.ini");
  const std::string content = "[MainSettings]\nMainTop=5\n";
  ASSERT_TRUE(WriteBytes(path, content));
  const auto writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                        std::filesystem::perms::others_write;
  std::filesystem::permissions(PathFromUtf8(path), writable, std::filesystem::perm_options::remove);
  IniSettingsStore store(path);
  EXPECT_EQ(store.ReadInteger("MainSettings", "MainTop", 77), 5);
  EXPECT_FALSE(store.WriteInteger("MainSettings", "MainTop", 9));
  EXPECT_EQ(ReadBytes(path), content);
  std::filesystem::permissions(PathFromUtf8(path), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST(SettingsStoreFile, ReadsAndWritesAFileWithACyrillicName) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.IsValid());
  const std::string path = directory.FilePath("папка/настройки.ini");
  ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(directory.FilePath("папка"))));
  ASSERT_TRUE(WriteBytes(path, "[MainSettings]\r\nMainTop=5\r\n"));
  IniSettingsStore store(path);
  EXPECT_EQ(store.ReadInteger("MainSettings", "MainTop", 0), 5);
  EXPECT_TRUE(store.WriteInteger("MainSettings", "Lang", 1));
  EXPECT_EQ(ReadBytes(path), "[MainSettings]\r\nMainTop=5\r\nLang=1\r\n");
}

}  // namespace
