#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ScratchDirectory.h"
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

}  // namespace
