#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QStringList>
#include <QToolButton>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/ProgramIcons.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

struct IconCase {
  const char* label;
  ProgramIcon icon;
  QList<QSize> sizes;
};

const IconCase kIcons[] = {
    {"Window", ProgramIcon::Window, {{16, 16}, {32, 32}, {48, 48}, {64, 64}}},
    {"UpdateFirmware", ProgramIcon::UpdateFirmware, {{16, 16}, {24, 24}, {32, 32}}},
    {"Reset", ProgramIcon::Reset, {{16, 16}, {24, 24}, {32, 32}}},
    {"Delete", ProgramIcon::Delete, {{16, 16}, {24, 24}, {32, 32}}},
};

QImage Picture(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Not a theme icon, every rendered size there, and each size a real picture of that size with something
// drawn.
TEST(ProgramIcons, ComeFromTheProgramInEveryRenderedSize) {
  for (const IconCase& expected : kIcons) {
    SCOPED_TRACE(expected.label);
    const QIcon icon = LoadProgramIcon(expected.icon);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.name().isEmpty());
    EXPECT_EQ(icon.availableSizes(), expected.sizes);
    for (const QSize& size : expected.sizes) {
      const QImage picture = Picture(icon, size.width());
      ASSERT_EQ(picture.size(), size);
      int opaque = 0;
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          opaque += qAlpha(picture.pixel(x, y)) == 255 ? 1 : 0;
        }
      }
      EXPECT_GT(opaque, size.width() * size.height() / 8);
    }
  }
}

TEST(ProgramIcons, AreFourDifferentPictures) {
  for (const IconCase& first : kIcons) {
    for (const IconCase& second : kIcons) {
      if (&first != &second) {
        SCOPED_TRACE(std::string(first.label) + " vs " + second.label);
        EXPECT_NE(Picture(LoadProgramIcon(first.icon), 16), Picture(LoadProgramIcon(second.icon), 16));
      }
    }
  }
}

// The window's icons are the program's own, as their 16-pixel pictures show.
using WindowIcons = WindowTest;

TEST_F(WindowIcons, AreTheProgramsOwn) {
  const std::pair<const char*, QIcon> shown[] = {
      {"window", form->windowIcon()},
      {"SpeedButtonUpdateDevice", form->SpeedButtonUpdateDevice->icon()},
      {"SpeedButtonReset", form->SpeedButtonReset->icon()},
      {"DeleteKeyx", form->DeleteKeyx->icon()},
  };
  for (std::size_t index = 0; index < std::size(shown); ++index) {
    SCOPED_TRACE(shown[index].first);
    const QIcon& icon = shown[index].second;
    EXPECT_TRUE(icon.name().isEmpty());
    EXPECT_EQ(icon.availableSizes(), kIcons[index].sizes);
    EXPECT_EQ(Picture(icon, 16), Picture(LoadProgramIcon(kIcons[index].icon), 16));
  }
}

#if defined(__linux__)

// An icon theme of its own, made the current one, whose folder is watched: any lookup in the theme reads its
// index.theme, which the watch reports.
class UnwatchedTheme : public WindowTest {
 protected:
  void BeforeWindow() override {
    ASSERT_TRUE(themes.isValid());
    // A name no other test has used: the loader keeps what it read of a theme under its name.
    themeName = QDir(themes.path()).dirName().remove('.');
    const QString themeDir = themes.filePath(themeName);
    ASSERT_TRUE(QDir().mkpath(themeDir + "/16x16/actions"));
    QFile index(themeDir + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Probe\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\n");
    index.close();
    savedSearchPaths = QIcon::themeSearchPaths();
    savedThemeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(themeName);

    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, themeDir.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
  }

  void TearDown() override {
    WindowTest::TearDown();
    if (watch >= 0) {
      close(watch);
    }
    QIcon::setThemeSearchPaths(savedSearchPaths);
    QIcon::setThemeName(savedThemeName);
  }

  // Whether anything opened or read in the theme's folder since the last call.
  bool ThemeTouched() const {
    alignas(inotify_event) char events[4096];
    const ssize_t length = read(watch, events, sizeof events);
    EXPECT_TRUE(length > 0 || errno == EAGAIN);
    return length > 0;
  }

  QTemporaryDir themes;
  QString themeName;
  QStringList savedSearchPaths;
  QString savedThemeName;
  int watch = -1;
};

TEST_F(UnwatchedTheme, IsNotLookedUpByTheShownWindowOrItsMenus) {
  form->PopupMenuKeys->popup({0, 0});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->PopupMenuKeys));
  form->PopupMenuKeys->close();
  QApplication::processEvents();
  EXPECT_FALSE(ThemeTouched());
  // The watch does see a lookup.
  (void)QIcon::fromTheme(QStringLiteral("go-up"));
  EXPECT_TRUE(ThemeTouched());
}

#endif

}  // namespace
