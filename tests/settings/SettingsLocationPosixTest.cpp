#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ScratchDirectory.h"
#include "SmallFilesystem.h"
#include "settings/IniSettingsStore.h"
#include "settings/SettingsLocation.h"

// Linux: the configuration directory of the base-directory rules, and the owner of the program's directory.
namespace {

// Sets an environment variable for the life of the object (unset: nullptr).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* previous = std::getenv(name);
    if (previous != nullptr) {
      previous_ = previous;
    }
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedVariable() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(SettingsLocation, TheUsersConfigurationDirectoryFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* configHome;
    const char* home;
    const char* directory;
  };
  const Case cases[] = {
      {"/x/config", "/home/u", "/x/config"},
      {"", "/home/u", "/home/u/.config"},
      {nullptr, "/home/u", "/home/u/.config"},
      {"relative/config", "/home/u/", "/home/u/.config"},
  };
  for (const Case& c : cases) {
    ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(UserConfigDirectory(), c.directory) << (c.configHome ? c.configHome : "(unset)");
  }
  // Without $HOME, the account's home directory.
  ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  EXPECT_TRUE(UserConfigDirectory().ends_with("/.config")) << UserConfigDirectory();
}

// A copy in a folder of the user's own keeps its settings beside it; a program in a folder of someone else
// (root's /usr/bin, for any other user; any other user's, for root) uses the user's configuration directory
// and never reads a file left beside it.
TEST(SettingsLocation, TheProgramsDirectoryOwnerDecides) {
  ScratchDirectory own;
  ScratchDirectory config;
  ASSERT_TRUE(own.IsValid() && config.IsValid());
  ScopedVariable configHome("XDG_CONFIG_HOME", config.Path().c_str());
  const std::string ownProgram = own.FilePath("velt4on-update");
  EXPECT_EQ(SettingsPathForProgram(ownProgram), own.FilePath("velt4on-update.ini"));

  ScratchDirectory foreign;
  ASSERT_TRUE(foreign.IsValid());
  std::string foreignDirectory = "/";
  if (::geteuid() == 0) {
    foreignDirectory = foreign.Path();
    ASSERT_TRUE(WriteBytes(foreignDirectory + "/velt4on-update.ini", "[MainSettings]\nLang=1\n"));
    ASSERT_EQ(::chown(foreignDirectory.c_str(), 65534, 65534), 0);
  }
  EXPECT_FALSE(DirectoryIsUsers(foreignDirectory));
  EXPECT_EQ(SettingsPathForProgram(foreignDirectory + "/velt4on-update"),
            config.FilePath("velt4on-update.ini"));
}

// Root owns /usr/bin, but a copy installed there is the system's: root's settings go to root's configuration
// directory too, and a file left beside the program is not read.
TEST(SettingsLocation, AProgramInASystemFolderUsesTheConfigurationDirectoryEvenForItsOwner) {
  ScratchDirectory config;
  ASSERT_TRUE(config.IsValid());
  ScopedVariable configHome("XDG_CONFIG_HOME", config.Path().c_str());
  for (const char* program : {"/usr/bin/velt4on-update", "/usr/local/bin/velt4on-update",
                              "/bin/velt4on-update", "/opt/velt4on/velt4on-update"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(SettingsPathForProgram(program), config.FilePath("velt4on-update.ini"));
  }
  for (const char* directory : {"/usr", "/usr/bin", "/opt/x", "/snap"}) {
    EXPECT_TRUE(IsSystemProgramDirectory(directory)) << directory;
  }
  for (const char* directory : {"/", "/usrx", "/home/user/usr", "/work/build", "/binaries", "/root/bin"}) {
    EXPECT_FALSE(IsSystemProgramDirectory(directory)) << directory;
  }
}

// Beside the program only in a folder the user may write and nobody else may: a folder others can write
// (a shared /tmp, sticky or not) could hold a file another user planted there.
TEST(SettingsLocation, AFolderOthersMayWriteIsNotTheUsers) {
  struct Case {
    const char* name;
    mode_t mode;
    bool users;
  };
  const Case cases[] = {
      {"only the owner writes", 0700, true},
      {"others read", 0755, true},
      {"the group writes too", 0770, false},
      {"everyone writes", 0777, false},
      {"everyone writes, sticky as /tmp", 01777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.mode), 0);
    EXPECT_EQ(DirectoryIsUsers(folder.Path()), c.users);
  }
}

// A folder of the user's own on a read-only mount would keep no settings: the configuration directory does.
TEST(SettingsLocation, AReadOnlyMountIsNotTheUsersFolder) {
  SmallFilesystem readOnly("size=64k", MS_RDONLY);
  if (!readOnly.Mounted()) {
    GTEST_SKIP() << "no file system of the test's own: " << readOnly.Error();
  }
  ScratchDirectory config;
  ASSERT_TRUE(config.IsValid());
  ScopedVariable configHome("XDG_CONFIG_HOME", config.Path().c_str());
  const std::string folder = readOnly.Path("");
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  ASSERT_EQ(info.st_uid, ::geteuid());
  EXPECT_FALSE(DirectoryIsUsers(folder));
  EXPECT_EQ(SettingsPathForProgram(folder + "velt4on-update"), config.FilePath("velt4on-update.ini"));
}

// In the user's own folder, a file of another user (root can give one away) is not the user's settings:
// it is neither read nor replaced.
TEST(SettingsLocation, AnotherUsersFileIsNeitherReadNorReplaced) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving files to another user takes root";
  }
  ScratchDirectory own;
  ASSERT_TRUE(own.IsValid());
  const std::string path = own.FilePath("velt4on-update.ini");
  const std::string planted = "[MainSettings]\nLang=1\nDebug=1\n";
  ASSERT_TRUE(WriteBytes(path, planted));
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  IniSettingsStore store(path);
  EXPECT_EQ(store.ReadInteger("MainSettings", "Lang", 0), 0);
  EXPECT_FALSE(store.ReadBool("MainSettings", "Debug", false));
  EXPECT_FALSE(store.WriteInteger("MainSettings", "Lang", 0));
  EXPECT_EQ(ReadBytes(path), planted);
}

}  // namespace
