#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include "WindowFixture.h"
#include "lang/form/FormWidgets.h"
#include "lang/form/Hints.h"

namespace {

// A window started over a settings file with the given content (none: no file).
class WindowSettings : public WindowTest {
 protected:
  void BeforeWindow() override {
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
  EXPECT_EQ(form->pos(), QPoint(screen.width() / 2 - form->frameGeometry().width() / 2,
                                screen.height() / 2 - form->frameGeometry().height() / 2));
  EXPECT_TRUE(form->windowTitle().startsWith("Программа обновления QOR VELT4ON. Версия 1.01"));
  EXPECT_TRUE(form->MenuItemLanguageRussianx->isChecked());
  EXPECT_FALSE(form->MenuItemDebug->isVisible());

  form->move(20, 30);
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadFile(settingsPath),
            "[MainSettings]\nMainTop=30\nMainLeft=20\nActivePage=0\nLang=0\nLog=0\nDebug=0\n");
}

class WithStoredSettings : public WindowSettings {
 protected:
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
  BoxAnswerer atClose([&](QMessageBox& box) { closeBox = box.text(); });
  EXPECT_TRUE(form->close());
  EXPECT_EQ(closeBox, "Ошибка чтения файла конфигурации программы");
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
}

TEST_F(WindowSettings, AFileThatCannotBeWrittenGivesOneBoxAndTheWindowStillCloses) {
  const std::string unwritable = directory.filePath("missing/velt4on-update.ini").toStdString();
  UseSettingsFile(unwritable);
  int boxes = 0;
  QString text;
  BoxAnswerer first([&](QMessageBox& box) {
    ++boxes;
    text = box.text();
  });
  BoxAnswerer second([&](QMessageBox&) { ++boxes; });
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text, QString::fromStdString("Ошибка записи файла конфигурации программы\n" + unwritable));
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
}

}  // namespace
