/*
 * Checks which values ReadWindowSettings accepts from a settings file and what it puts in place of
 * the others. Each Read call builds its own settings.ini in the fixture's temporary directory and
 * reads it through a real IniSettingsStore, so calls within one test don't affect each other. The
 * expected positions follow from the fixed screen and window sizes passed there.
 */
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include "WindowFixture.h"
#include "app/SettingsFile.h"
#include "settings/IniSettingsStore.h"

namespace {

// Returns void because ASSERT_TRUE needs it; a failed open leaves only this helper, and the
// calling test goes on.
void WriteFile(const std::string& path, const QByteArray& content) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

class SettingsExamples : public testing::Test {
 protected:
  // The window settings read from a file holding these lines, for a 1920 x 1080 screen and a 610 x 470
  // window.
  WindowSettings Read(const QByteArray& lines, int pages = 1) {
    const std::string path = directory.filePath("settings.ini").toStdString();
    // Without this, a call with null `lines` would read the file of the call before.
    QFile::remove(QString::fromStdString(path));
    // Null means no file at all; an empty string is not null and still makes a file with just the
    // section header.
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
  // Centred: (1920 - 610) / 2 = 655 and (1080 - 470) / 2 = 305.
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
  // Left may run from -305 to 1615, half the window's width past either side; top from 0 to 845,
  // which is 1080 - 470 / 2. One pixel further, or text that is no number, gives the centred value
  // for that coordinate alone, as top 100 with left -1500 shows.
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
  // With three pages index 2 is the last valid one.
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

}  // namespace
