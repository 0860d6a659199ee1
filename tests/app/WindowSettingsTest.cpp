/*
 * Starts the main window over a settings file that BeforeWindow puts in place, closes it, and
 * compares the file left behind with the expected bytes. The preparation has to come before the
 * window's constructor, which reads the file and, if it cannot, shows a modal box. Any answerer
 * for that box must therefore be running already. Every close then goes one of two ways: the
 * settings are saved, or the old bytes stay and the user is told by a box, by standard error or by
 * a line in the log pane.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

#include "SmallFilesystem.h"
#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "app/MainWindowRun.h"

namespace {

// A window started over a settings file with the given content (none: no file).
class WindowSettings : public WindowTest {
 protected:
  // Derived fixtures set content first and then call this version. The QFile closes at the end of
  // its block, so the bytes are on disk before the window reads them.
  void BeforeWindow() override {
    // A default QByteArray is null and leaves the file absent. An empty but non-null content would
    // still create a file of zero bytes.
    if (!content.isNull()) {
      QFile file(QString::fromStdString(settingsPath));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
  }
  QByteArray content;
};

class WithoutSettings : public WindowSettings {};

TEST_F(WithoutSettings, WindowOpensCentredInRussianAndTheCloseWritesTheSixKeysInOrder) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // Each size is halved on its own before the subtraction, and integer division makes that matter:
  // a screen 800 wide with a frame of 301 gives 400 - 150 = 250, while (800 - 301) / 2 would give
  // 249.
  EXPECT_EQ(form->pos(), QPoint(screen.width() / 2 - form->frameGeometry().width() / 2,
                                screen.height() / 2 - form->frameGeometry().height() / 2));
  EXPECT_TRUE(form->windowTitle().startsWith("Программа обновления QOR VELT4ON. Версия 1.01"));
  EXPECT_TRUE(form->MenuItemLanguageRussianx->isChecked());
  EXPECT_FALSE(form->MenuItemDebug->isVisible());

  // The arguments are x and then y, so 20 comes back as MainLeft and 30 as MainTop.
  form->move(20, 30);
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadFile(settingsPath),
            "[MainSettings]\nMainTop=30\nMainLeft=20\nActivePage=0\nLang=0\nLog=0\nDebug=0\n");
}

class WithStoredSettings : public WindowSettings {
 protected:
  // The tests lean on the details of this text: CRLF line ends, keys out of the program's order, a
  // key and a section the program does not own, a Log value other than 0 or 1, and no ActivePage
  // at all.
  void BeforeWindow() override {
    content =
        "[MainSettings]\r\n"
        "MainTop=50\r\n"
        "Debug=1\r\n"
        "Comment=not ours\r\n"
        "MainLeft=60\r\n"
        "Lang=1\r\n"
        "Log=7\r\n"
        "[DirectoryProg]\r\n"
        "PROG=/home/user/firmware/main.LDR\r\n";
    WindowSettings::BeforeWindow();
  }
};

// Known keys are changed where they stand, and foreign lines and CRLF ends survive. Log=7 is read
// as checked and written back as 1. The missing ActivePage is added at the end of its own section,
// ahead of [DirectoryProg], not at the end of the file.
TEST_F(WithStoredSettings, WindowStartsWhereItWasInItsLanguageAndOnlyTheProgramsKeysChangeAtTheClose) {
  EXPECT_EQ(form->pos(), QPoint(60, 50));
  EXPECT_TRUE(form->windowTitle().startsWith("Update program QOR VELT4ON. Version 1.01"));
  EXPECT_TRUE(form->MenuItemLanguageEnglishx->isChecked());
  EXPECT_TRUE(form->MenuItemDebug->isChecked());
  EXPECT_TRUE(form->MenuItemDebug->isVisible());
  EXPECT_TRUE(form->MenuItemLog->isVisible());
  EXPECT_TRUE(form->MenuItemLog->isChecked());
  // Buttons wait for the monitor, whatever the settings say.
  EXPECT_FALSE(form->SpeedButtonUpdateDevice->isEnabled());

  // Unchecks the item that Debug=1 had checked, so the close has to write Debug=0.
  form->MenuItemDebug->trigger();
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadFile(settingsPath),
            "[MainSettings]\r\n"
            "MainTop=50\r\n"
            "Debug=0\r\n"
            "Comment=not ours\r\n"
            "MainLeft=60\r\n"
            "Lang=1\r\n"
            "Log=1\r\n"
            "ActivePage=0\r\n"
            "[DirectoryProg]\r\n"
            "PROG=/home/user/firmware/main.LDR\r\n");
}

class WithLanguageOnlyAsked : public WindowSettings {
 protected:
  void BeforeWindow() override {
    content = "[MainSettings]\nLang=-1\n";
    WindowSettings::BeforeWindow();
  }
};

// A stored -1 leaves the title empty and neither language checked, yet the close writes a valid
// index, 0, in its place.
TEST_F(WithLanguageOnlyAsked, NothingOfTheLanguageIsAppliedAtStart) {
  EXPECT_TRUE(form->windowTitle().isEmpty());
  EXPECT_FALSE(ShowHint(form->PanelMenu));
  EXPECT_FALSE(form->MenuItemLanguageRussianx->isChecked());
  EXPECT_FALSE(form->MenuItemLanguageEnglishx->isChecked());
  ASSERT_TRUE(form->close());
  EXPECT_TRUE(ReadFile(settingsPath).contains("\nLang=0\n"));
}

class WithUnreadableSettings : public WindowTest {
 protected:
  void BeforeWindow() override {
    // A directory where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsPath)));
    // The box comes up inside the window's constructor, which does not return until it is
    // answered, so the answerer's timer must be started here. It is a member because it has to
    // outlive this function.
    answerer = std::make_unique<BoxAnswerer>([this](QMessageBox& box) { startBox = box.text(); });
  }
  std::unique_ptr<BoxAnswerer> answerer;
  QString startBox;
};

TEST_F(WithUnreadableSettings, StartShowsTheErrorAndGoesOnWithDefaultsAndTheWindowStillCloses) {
  EXPECT_EQ(startBox, "Ошибка чтения файла конфигурации программы");
  EXPECT_TRUE(form->windowTitle().isEmpty());
  EXPECT_FALSE(form->MenuItemLanguageRussianx->isChecked());

  QString closeBox;
  // An answerer stops its timer after one box, so the box at the close needs a new one.
  BoxAnswerer atClose([&](QMessageBox& box) { closeBox = box.text(); });
  EXPECT_TRUE(form->close());
  EXPECT_EQ(closeBox, "Ошибка чтения файла конфигурации программы");
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
}

// A settings file the user made read-only is the user's choice: read, said once in the log pane, and kept
// as it is at the close, without a box.
class WithFrozenSettings : public WindowSettings {
 protected:
  void BeforeWindow() override {
    content = "[MainSettings]\nMainTop=50\nMainLeft=60\nLang=1\n";
    WindowSettings::BeforeWindow();
    // The mode changes only after the content is written, since an ordinary user could not open
    // the file for writing afterwards.
    ASSERT_EQ(::chmod(settingsPath.c_str(), 0444), 0);
  }
};

TEST_F(WithFrozenSettings, AreReadSaidOnceAndNeverReplaced) {
  EXPECT_EQ(form->pos(), QPoint(60, 50));
  const QString log = form->Memo->toPlainText();
  const QString notice =
      QString::fromStdString("The configuration file is read-only; settings are not saved: " + settingsPath);
  EXPECT_EQ(log.count(notice), 1) << log.toStdString();
  int boxes = 0;
  // No box is expected. Should one come, the answerer counts it and clicks it away, so the test
  // fails instead of hanging in the modal loop.
  BoxAnswerer answerer([&](QMessageBox&) { ++boxes; });
  // The position now differs from the stored 60, 50, so a save would show in the file.
  form->move(20, 30);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(ReadFile(settingsPath), "[MainSettings]\nMainTop=50\nMainLeft=60\nLang=1\n");
}

TEST_F(WindowSettings, AFileThatCannotBeWrittenGivesOneBoxAndTheWindowStillCloses) {
  // The directory "missing" is never created, so no file can be made at this path. The window is
  // switched to it only after a normal start.
  const std::string unwritable = directory.filePath("missing/velt4on-update.ini").toStdString();
  form->UseSettingsFile(unwritable);
  int boxes = 0;
  QString text;
  BoxAnswerer first([&](QMessageBox& box) {
    ++boxes;
    text = box.text();
  });
  // One answerer takes one box, and a clicked box is hidden at once, so the other is left for a
  // further box. It would raise the count to 2 rather than block the close.
  BoxAnswerer second([&](QMessageBox&) { ++boxes; });
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text, QString::fromStdString("Ошибка записи файла конфигурации программы\n" + unwritable));
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
}

// The close reads the file once and replaces it once, whatever the number of keys.
TEST_F(WithStoredSettings, TheCloseLoadsTheFileOnceAndReplacesItOnce) {
  // The watch is added after the window has started, so the read at the start is not counted.
  // IN_NONBLOCK makes read fail once the queue is empty, which ends the loop below.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, directory.path().toLocal8Bit().constData(), IN_OPEN | IN_MOVED_TO), 0);
  ASSERT_TRUE(form->close());
  int opened = 0;
  int replaced = 0;
  // The buffer is read through inotify_event pointers and so needs that type's alignment.
  alignas(inotify_event) char events[16384];
  ssize_t length = 0;
  while ((length = ::read(watch, events, sizeof events)) > 0) {
    for (char* at = events; at < events + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // An event on the directory itself has len 0 and no name. The name is padded with null
      // bytes, which the conversion to std::string drops. A temporary file under another name is
      // not counted.
      if (event->len > 0 && std::string(event->name) == "velt4on-update.ini") {
        opened += (event->mask & IN_OPEN) != 0 ? 1 : 0;
        replaced += (event->mask & IN_MOVED_TO) != 0 ? 1 : 0;
      }
      // Records vary in length: the fixed part is followed by len bytes of name, padding included.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(replaced, 1);
  EXPECT_TRUE(ReadFile(settingsPath).contains("Log=1\r\nActivePage=0\r\n[DirectoryProg]"));
}

// The settings on a file system with no room left: the close cannot save, says so once, and the file keeps
// every byte.
class SettingsOnAFullDisk : public WindowTest {
 protected:
  void BeforeWindow() override {
    if (!disk.Mounted()) {
      // The skip returns from this function only. SetUp goes on to create a window over the
      // default path, and the test body is then not run.
      GTEST_SKIP() << "no file system of the test's own: " << disk.Error();
    }
    settingsPath = disk.Path("velt4on-update.ini");
    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(kContent), kContent.size());
    // The close flushes the bytes before the disk is filled. Left in the buffer, they would find
    // no room.
    file.close();
    ASSERT_TRUE(disk.Fill());
  }
  const QByteArray kContent =
      "; window\n[MainSettings]\nMainTop=120\nMainLeft=80\nLang=1\nDebug=1\n[Other]\nKeepMe=yes\nAndMe=1\n";
  SmallFilesystem disk{"size=64k"};
};

TEST_F(SettingsOnAFullDisk, TheCloseSaysSoInOneBox) {
  EXPECT_TRUE(form->MenuItemDebug->isChecked());
  // Debug goes from 1 to 0, so the settings to be saved differ from the file.
  form->MenuItemDebug->trigger();
  QStringList boxes;
  BoxAnswerer first([&](QMessageBox& box) { boxes << box.text(); });
  // A second box would add its text after a "|" and so break the comparison.
  BoxAnswerer second([&](QMessageBox& box) { boxes << box.text(); });
  EXPECT_TRUE(form->close());
  // The stored language is English.
  EXPECT_EQ(boxes.join("|").toStdString(),
            "Error writing the configuration file of the program\n" + settingsPath);
  EXPECT_EQ(ReadFile(settingsPath), kContent);
}

TEST_F(SettingsOnAFullDisk, ACloseBySignalSaysSoOnStandardErrorAndEndsWithCodeOne) {
  // The stored language is English. Switching to 0 makes the message Russian.
  form->SetLanguage(0);
  testing::internal::CaptureStderr();
  CloseOnSignal();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velt4on-update: Ошибка записи файла конфигурации программы\n" + settingsPath + "\n");
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->ExitCode(), 1);
  EXPECT_EQ(ReadFile(settingsPath), kContent);
}

// Root closing a window whose settings file is another user's link, or a link to another user's file: the
// write-error box, and nothing written.
class SettingsLinkedToAnotherUser : public WindowTest {
 protected:
  void BeforeWindow() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "giving files to another user takes root";
    }
    theirs = directory.filePath("theirs").toStdString();
    QFile file(QString::fromStdString(theirs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root:x:0:0:root:/root:/bin/bash\n");
    file.close();
    // Ownership is given away after the content is written and the file closed. The link itself is
    // made by root and stays root's.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink(theirs.c_str(), settingsPath.c_str()), 0);
  }
  std::string theirs;
};

TEST_F(SettingsLinkedToAnotherUser, TheCloseRefusesToWriteThroughTheLink) {
  QString text;
  BoxAnswerer answerer([&](QMessageBox& box) { text = box.text(); });
  EXPECT_TRUE(form->close());
  EXPECT_EQ(text, QString::fromStdString("Ошибка записи файла конфигурации программы\n" + settingsPath));
  EXPECT_EQ(ReadFile(theirs), "root:x:0:0:root:/root:/bin/bash\n");
  // The link must also survive: replacing it with a regular file would leave the other user's
  // content intact but still be a write.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(settingsPath)).isSymLink());
}

}  // namespace
