#include <QDir>
#include <QFile>
#include <QProcess>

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

TEST_F(ProgramClose, WithoutAUsableLockItWarnsAndRunsAndClosesAsUsual) {
  // No runtime directory, and a cache "directory" that is a file.
  qputenv("XDG_RUNTIME_DIR", "");
  const QString notADirectory = cache.filePath("file");
  QFile file(notADirectory);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("XDG_CACHE_HOME", notADirectory.toLocal8Bit());
  QProcess program;
  Start(program, QProcess::SeparateChannels);
  const Ending ending = TerminateAndWait(program);
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_TRUE(ending.standardError.contains("cannot use the single-instance lock " + notADirectory +
                                            "/velt4on-update/QOR_VELT4ON_UPDATE.lock"))
      << ending.standardError.toStdString();
  EXPECT_TRUE(QFile::exists(SettingsBesideProgram()));
}

}  // namespace
