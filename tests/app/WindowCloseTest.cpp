#include <QDir>
#include <QStatusBar>
#include <QTimer>

#include "WindowFixture.h"
#include "app/MainWindowRun.h"
#include "link/LinkHooks.h"

namespace {

// A close that comes while the update or the reset runs, by the window's close button or by a signal, waits
// for the procedure's end and then closes the window with the settings saved.
struct HeldClose {
  bool update;
  bool bySignal;
  int language;
  const char* notice;
};

class CloseDuringProcedure : public WindowTest {
 protected:
  void Check(const HeldClose& c);
};

void CloseDuringProcedure::Check(const HeldClose& c) {
  form->SetLanguage(c.language);
  const auto askClose = [&] {
    if (c.bySignal) {
      CloseOnSignal();
    } else {
      form->close();
    }
  };
  bool visibleAfterClose = false;
  bool visibleAfterSecondClose = false;
  QString notice;
  QString noticeOverStatus;
  bool settingsWrittenDuringProcedure = true;
  const auto procedure = [&] {
    // The request arrives while the procedure waits in the event loop, as a click or a signal does.
    QTimer::singleShot(0, askClose);
    form->Link().Host().PumpDelay(30);
    visibleAfterClose = form->isVisible();
    notice = form->StatusBar->currentMessage();
    // The monitor and the gauge keep writing the status panel underneath.
    form->SetStatusText("status of the procedure");
    noticeOverStatus = form->StatusBar->currentMessage();
    askClose();
    visibleAfterSecondClose = form->isVisible();
    settingsWrittenDuringProcedure = QFile::exists(QString::fromStdString(settingsPath));
  };
  if (c.update) {
    form->UpdateProcedure = procedure;
    form->SpeedButtonUpdateDeviceClick();
  } else {
    form->ResetProcedure = procedure;
    form->SpeedButtonResetClick();
  }

  EXPECT_TRUE(visibleAfterClose);
  EXPECT_TRUE(visibleAfterSecondClose);
  EXPECT_EQ(notice, QString::fromUtf8(c.notice));
  EXPECT_EQ(noticeOverStatus, notice);
  EXPECT_FALSE(settingsWrittenDuringProcedure);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(ReadFile(settingsPath).startsWith("[MainSettings]\nMainTop="));
  EXPECT_FALSE(form->TimerQORNOVRATOUCHTest->isActive());
  EXPECT_EQ(form->ExitCode(), 0);
}

TEST_F(CloseDuringProcedure, UpdateClosedByTheUserInRussian) {
  Check({true, false, 0, "Программа закроется по окончании обновления"});
}

TEST_F(CloseDuringProcedure, UpdateClosedBySignalInEnglish) {
  Check({true, true, 1, "The program will close when the update ends"});
}

TEST_F(CloseDuringProcedure, ResetClosedBySignalInRussian) {
  Check({false, true, 0, "Программа закроется по окончании сброса устройства"});
}

TEST_F(CloseDuringProcedure, ResetClosedByTheUserInEnglish) {
  Check({false, false, 1, "The program will close when the device reset ends"});
}

using CloseBySignal = WindowTest;

// Nothing is left to click a box: what the close has to say goes to stderr, in the current language, and
// the exit code tells that it failed.
TEST_F(CloseBySignal, AFailedSaveIsReportedOnStandardErrorWithoutABox) {
  const std::string unwritable = directory.filePath("missing/velt4on-update.ini").toStdString();
  form->UseSettingsFile(unwritable);
  BoxAnswerer answerer([](QMessageBox&) {});
  testing::internal::CaptureStderr();
  CloseOnSignal();
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(answerer.Answered());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(standardError,
            "velt4on-update: Ошибка записи файла конфигурации программы\n" + unwritable + "\n");
  EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(CloseBySignal, ASettingsFileThatCannotBeOpenedIsReportedInEnglishToo) {
  form->SetLanguage(1);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsPath)));
  testing::internal::CaptureStderr();
  CloseOnSignal();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velt4on-update: Error reading the configuration file of the program\n");
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(CloseBySignal, DismissesTheBoxThatIsUpAndAnswersTheQuestionsAfterItWithNo) {
  int answerInBox = -1;
  int answerAfter = -1;
  form->UpdateProcedure = [&] {
    QTimer::singleShot(50, [] { CloseOnSignal(); });
    answerInBox =
        MessageBoxFmt(*form, kBoxWarning, "%s", "Вы пытаетесь загрузить такую же версию как и в устройстве");
    testing::internal::CaptureStderr();
    answerAfter = MessageBoxFmt(*form, kBoxWarning, "%s", "again?");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velt4on-update: again?\n");
  };
  form->SpeedButtonUpdateDeviceClick();
  EXPECT_EQ(answerInBox, kBoxAnswerNo);
  EXPECT_EQ(answerAfter, kBoxAnswerNo);
  EXPECT_FALSE(form->isVisible());
  // A question is no failure.
  EXPECT_EQ(form->ExitCode(), 0);
}

// The program's run of the window, over a settings file that is a directory, so that the start-up shows its
// error box and the close cannot save.
class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.isValid());
    settingsPath = directory.filePath("velt4on-update.ini");
    ASSERT_TRUE(QDir().mkpath(settingsPath));
    SetLanguageIndex(0);
    QApplication::instance()->installEventFilter(&shows);
  }
  void TearDown() override {
    QApplication::instance()->removeEventFilter(&shows);
    SetLanguageIndex(0);
  }

  // Tells whether the main window was ever shown.
  class ShowWatch : public QObject {
   public:
    bool shown = false;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && qobject_cast<TMainForm*>(watched) != nullptr) {
        shown = true;
      }
      return false;
    }
  };

  QTemporaryDir directory;
  QString settingsPath;
  ShowWatch shows;
};

TEST_F(ProgramRun, ASignalDuringTheStartUpBoxEndsTheProgramAfterIt) {
  QString startBox;
  BoxAnswerer answerer([&](QMessageBox& box) {
    startBox = box.text();
    CloseOnSignal();
  });
  // Should the window come up after all, this closes it so that the test ends.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (MainForm != nullptr) {
      MainForm->close();
    }
  });
  watchdog.start(10000);
  testing::internal::CaptureStderr();
  SimTransport transport;
  const int exitCode = RunMainWindow(transport, settingsPath.toStdString());
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_EQ(startBox, "Ошибка чтения файла конфигурации программы");
  EXPECT_FALSE(shows.shown);
  EXPECT_TRUE(watchdog.isActive());
  // The close could not save the settings either, and says so where no box waits.
  EXPECT_NE(standardError.find("velt4on-update: Ошибка чтения файла конфигурации программы\n"),
            std::string::npos)
      << standardError;
  EXPECT_EQ(exitCode, 1);
}

}  // namespace
