#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include "WindowFixture.h"
#include "app/IniSettingsStore.h"
#include "app/SettingsFile.h"
#include "app/SettingsLocation.h"

namespace {

void WriteFile(const std::string& path, const QByteArray& content) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

TEST(SettingsValues, OnlyPlainDecimalTextIsANumber) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12},
      {" -7 ", -7},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"+5", std::nullopt},
      {"0x10", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseDecimal(text), value) << '"' << text << '"';
  }
}

TEST(SettingsLocation, TheProgramsPathWithTheExtensionIni) {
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
  EXPECT_EQ(ChooseSettingsPath(program, "/home/u/.config", true), "/usr/bin/velt4on-update.ini");
  EXPECT_EQ(ChooseSettingsPath(program, "/home/u/.config", false), "/home/u/.config/velt4on-update.ini");
  EXPECT_EQ(ChooseSettingsPath("/opt/tool/prog.exe", "/root/.config/", false), "/root/.config/prog.ini");
  // Without a configuration directory there is nowhere to keep them.
  EXPECT_EQ(ChooseSettingsPath(program, "", false), "");
}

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
  QTemporaryDir own;
  QTemporaryDir config;
  ASSERT_TRUE(own.isValid() && config.isValid());
  ScopedVariable configHome("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData());
  const std::string ownProgram = own.filePath("velt4on-update").toStdString();
  EXPECT_EQ(SettingsPathForProgram(ownProgram), own.filePath("velt4on-update.ini").toStdString());

  QTemporaryDir foreign;
  ASSERT_TRUE(foreign.isValid());
  std::string foreignDirectory = "/";
  if (::geteuid() == 0) {
    foreignDirectory = foreign.path().toStdString();
    WriteFile(foreignDirectory + "/velt4on-update.ini", "[MainSettings]\nLang=1\n");
    ASSERT_EQ(::chown(foreignDirectory.c_str(), 65534, 65534), 0);
  }
  EXPECT_FALSE(DirectoryIsUsers(foreignDirectory));
  EXPECT_EQ(SettingsPathForProgram(foreignDirectory + "/velt4on-update"),
            config.filePath("velt4on-update.ini").toStdString());
}

// Root owns /usr/bin, but a copy installed there is the system's: root's settings go to root's configuration
// directory too, and a file left beside the program is not read.
TEST(SettingsLocation, AProgramInASystemFolderUsesTheConfigurationDirectoryEvenForItsOwner) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  ScopedVariable configHome("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData());
  for (const char* program : {"/usr/bin/velt4on-update", "/usr/local/bin/velt4on-update",
                              "/bin/velt4on-update", "/opt/velt4on/velt4on-update"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(SettingsPathForProgram(program), config.filePath("velt4on-update.ini").toStdString());
  }
  for (const char* directory : {"/usr", "/usr/bin", "/opt/x", "/snap"}) {
    EXPECT_TRUE(IsSystemProgramDirectory(directory)) << directory;
  }
  for (const char* directory : {"/", "/usrx", "/home/user/usr", "/work/build", "/binaries", "/root/bin"}) {
    EXPECT_FALSE(IsSystemProgramDirectory(directory)) << directory;
  }
}

class SettingsExamples : public testing::Test {
 protected:
  // The window settings read from a file holding these lines, for a 1920 x 1080 screen and a 610 x 470
  // window.
  WindowSettings Read(const QByteArray& lines, int pages = 1) {
    const std::string path = directory.filePath("settings.ini").toStdString();
    QFile::remove(QString::fromStdString(path));
    if (!lines.isNull()) {
      WriteFile(path, "[MainSettings]\n" + lines);
    }
    IniSettingsStore store(path);
    return ReadWindowSettings(store, QSize(1920, 1080), QSize(610, 470), pages);
  }
  QTemporaryDir directory;
};

TEST_F(SettingsExamples, WithoutAFileTheWindowIsCentredOnTheFirstPageInRussianWithSwitchesOff) {
  const WindowSettings settings = Read(QByteArray());
  EXPECT_EQ(settings.left, 655);
  EXPECT_EQ(settings.top, 305);
  EXPECT_EQ(settings.activePage, 0);
  EXPECT_EQ(settings.language, 0);
  EXPECT_FALSE(settings.exchangeLog);
  EXPECT_FALSE(settings.debug);
}

TEST_F(SettingsExamples, EachCoordinateIsCheckedAgainstItsOwnBounds) {
  struct Case {
    const char* lines;
    int top;
    int left;
  };
  const Case cases[] = {
      {"MainTop=0\nMainLeft=-305\n", 0, -305},    {"MainTop=845\nMainLeft=1615\n", 845, 1615},
      {"MainTop=846\nMainLeft=1616\n", 305, 655}, {"MainTop=900\n", 305, 655},
      {"MainTop=-1\nMainLeft=-306\n", 305, 655},  {"MainTop=100\nMainLeft=-1500\n", 100, 655},
      {"MainTop=top\nMainLeft=12px\n", 305, 655},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const WindowSettings settings = Read(c.lines);
    EXPECT_EQ(settings.top, c.top);
    EXPECT_EQ(settings.left, c.left);
  }
}

TEST_F(SettingsExamples, PagesSwitchesAndLanguageTakeTheirDefaultsWhereTheyMust) {
  EXPECT_EQ(Read("ActivePage=5\n").activePage, 0);
  EXPECT_EQ(Read("ActivePage=-1\n").activePage, 0);
  EXPECT_EQ(Read("ActivePage=2\n", 3).activePage, 2);
  const std::pair<const char*, bool> logs[] = {{"Log=1\n", true},  {"Log=7\n", true},     {"Log=-1\n", true},
                                               {"Log=0\n", false}, {"Log=text\n", false}, {"", false}};
  for (const auto& [lines, ticked] : logs) {
    EXPECT_EQ(Read(lines).exchangeLog, ticked) << lines;
  }
  EXPECT_TRUE(Read("Debug=1\n").debug);
  // The language is handed on unchanged; the language switch decides what it means.
  for (const int language : {1, 0, 2, -1}) {
    EXPECT_EQ(Read(QByteArray("Lang=") + QByteArray::number(language) + "\n").language, language);
  }
}

TEST(SettingsStoreFile, RefusesWhatItCannotWriteSafely) {
  QTemporaryDir directory;
  IniSettingsStore store(directory.filePath("settings.ini").toStdString());
  // A line break would smuggle another line into the file.
  EXPECT_FALSE(store.WriteString("DirectoryProg", "PROG", "a\nMainTop=9"));
  EXPECT_FALSE(QFile::exists(directory.filePath("settings.ini")));

  // Something far too large to be a settings file is neither read nor replaced.
  const std::string huge = directory.filePath("huge.ini").toStdString();
  WriteFile(huge, "[MainSettings]\nMainTop=5\n" + QByteArray(2 << 20, ';'));
  IniSettingsStore oversized(huge);
  EXPECT_EQ(oversized.ReadInteger("MainSettings", "MainTop", 77), 77);
  EXPECT_FALSE(oversized.WriteInteger("MainSettings", "MainTop", 1));
  EXPECT_EQ(ReadFile(huge).size(), 25 + (2 << 20));

  IniSettingsStore nowhere(directory.filePath("missing/settings.ini").toStdString());
  EXPECT_FALSE(nowhere.WriteInteger("MainSettings", "MainTop", 1));
  EXPECT_EQ(nowhere.ReadInteger("MainSettings", "MainTop", 77), 77);
}

}  // namespace
