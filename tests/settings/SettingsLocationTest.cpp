/*
 * Checks how the path of the settings file is derived from the program's path, how the folder is
 * chosen, and how missing folders are made. The first two tests only compare strings: the answer
 * about the folder's owner is passed in as a flag, so nothing is looked up on disk. The last one
 * works inside a scratch directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScratchDirectory.h"
#include "settings/PathSeparators.h"
#include "settings/SettingsLocation.h"

namespace {

TEST(SettingsLocation, TheProgramsPathWithTheExtensionIni) {
  // Only the last extension of the file name is replaced: prog.tar.gz becomes prog.tar.ini, while
  // the dot in the folder tool.d is left alone.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tool/velt4on-update", "/opt/tool/velt4on-update.ini"},
      {"/opt/tool/velt4on-update.exe", "/opt/tool/velt4on-update.ini"},
      {"/opt/tool.d/prog", "/opt/tool.d/prog.ini"},
      {"/opt/prog.tar.gz", "/opt/prog.tar.ini"},
      {"prog", "prog.ini"},
  };
  for (const auto& [program, settings] : cases) {
    EXPECT_EQ(SettingsPathFor(program), settings);
  }
}

TEST(SettingsLocation, BesideTheProgramOnlyInTheUsersOwnDirectory) {
  const std::string program = "/usr/bin/velt4on-update";
  const std::string separator(1, kPathSeparators.front());
  EXPECT_EQ(ChooseSettingsPath(program, "/home/u/.config", true), "/usr/bin/velt4on-update.ini");
  EXPECT_EQ(ChooseSettingsPath(program, "/home/u/.config", false),
            "/home/u/.config" + separator + "velt4on-update.ini");
  // A directory that already ends in a separator gets no second one.
  EXPECT_EQ(ChooseSettingsPath("/opt/tool/prog.exe", "/root/.config/", false), "/root/.config/prog.ini");
  // Without a configuration directory there is nowhere to keep them.
  EXPECT_EQ(ChooseSettingsPath(program, "", false), "");
}

TEST(SettingsLocation, TheSettingsDirectoryIsMadeWithItsParents) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.IsValid());
  const std::string settings = directory.FilePath("a/b/velt4on-update.ini");
  EXPECT_TRUE(MakeSettingsDirectory(settings));
  // A directory that is already there counts as success.
  EXPECT_TRUE(MakeSettingsDirectory(settings));
  EXPECT_EQ(Entries(directory.FilePath("a")), std::vector<std::string>{"b"});
  EXPECT_TRUE(Entries(directory.FilePath("a/b")).empty());
  // A file where the directory should be.
  ASSERT_TRUE(WriteBytes(directory.FilePath("file"), "x"));
  // A plain file in the parent's place makes the call fail.
  EXPECT_FALSE(MakeSettingsDirectory(directory.FilePath("file/velt4on-update.ini")));
}

}  // namespace
