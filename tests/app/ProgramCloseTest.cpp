#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstring>
#include <vector>

#include "LockSquatter.h"
#include "ProgramCopy.h"

namespace {

using ProgramClose = ProgramCopy;

// The program's own end after a SIGTERM: its exit code and what it wrote on stderr.
struct Ending {
  int exitCode = -1;
  QString standardError;
};

Ending TerminateAndWait(QProcess& program) {
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
}

TEST_F(ProgramClose, ASignalDuringTheStartUpErrorBoxEndsTheProgram) {
  // A settings file that is a directory: the start-up shows "Ошибка" and waits for a click.
  ASSERT_TRUE(QDir().mkpath(SettingsBesideProgram()));
  QProcess program;
  Start(program, QProcess::SeparateChannels);
  const Ending ending = TerminateAndWait(program);
  // It could not save either, and says so.
  EXPECT_EQ(ending.exitCode, 1);
  EXPECT_TRUE(ending.standardError.contains("Ошибка чтения файла конфигурации программы"))
      << ending.standardError.toStdString();
}

TEST_F(ProgramClose, ASaveThatFailsAtASignalIsReportedOnStandardErrorAndTheProgramEnds) {
  // Larger than any settings file: it is neither read nor replaced.
  QFile settings(SettingsBesideProgram());
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  const QByteArray content = "[MainSettings]\nMainTop=5\n" + QByteArray(2 << 20, ';');
  settings.write(content);
  settings.close();
  QProcess program;
  Start(program, QProcess::SeparateChannels);
  const Ending ending = TerminateAndWait(program);
  EXPECT_EQ(ending.exitCode, 1);
  EXPECT_TRUE(
      ending.standardError.contains("Ошибка записи файла конфигурации программы\n" + SettingsBesideProgram()))
      << ending.standardError.toStdString();
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), content);
}

// Another account holding the lock's name, or a process that bound it and never listens: the program says
// why it cannot check for another copy, runs, and closes as usual.
TEST_F(ProgramClose, WithoutAUsableLockItWarnsAndRunsAndClosesAsUsual) {
  struct Case {
    const char* name;
    uid_t user;
    bool listening;
    QString warning;
  };
  const QString name = QString::fromStdString(SingleInstanceLock::Name());
  std::vector<Case> cases = {{"bound and never listened on", ::geteuid(), false,
                              "velt4on-update: the holder of the single-instance lock " + name +
                                  " does not answer; not checking for another copy"}};
  if (::geteuid() == 0) {
    cases.push_back({"held by another account", kOtherUser, true,
                     "velt4on-update: the single-instance lock " + name + " is held by another user (uid " +
                         QString::number(kOtherUser) + "); not checking for another copy"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockSquatter squatter(c.user, c.listening);
    ASSERT_TRUE(squatter.Ready());
    QProcess program;
    Start(program, QProcess::SeparateChannels);
    const Ending ending = TerminateAndWait(program);
    EXPECT_EQ(ending.exitCode, 0);
    EXPECT_TRUE(ending.standardError.contains(c.warning)) << ending.standardError.toStdString();
    EXPECT_TRUE(QFile::remove(SettingsBesideProgram()));
  }
}

// Every signal that asks a program to end closes the window as its close button does, with the settings
// saved: SIGHUP too, which comes when the terminal the program was started from is closed, and SIGQUIT
// (Ctrl-\ there).
TEST_F(ProgramClose, EachEndingSignalClosesTheWindowAndSavesTheSettings) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    QProcess program;
    Start(program, QProcess::SeparateChannels);
    // A reader of its output gone before: that ends nothing.
    ::kill(static_cast<pid_t>(program.processId()), SIGPIPE);
    ::kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile settings(SettingsBesideProgram());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().startsWith("[MainSettings]\nMainTop="));
    settings.remove();
  }
}

}  // namespace
