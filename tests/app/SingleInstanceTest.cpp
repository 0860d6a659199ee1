#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "app/SingleInstance.h"

namespace {

// The program and its lock live in a directory of their own, so that neither a copy that the user runs nor
// another test sees them.
class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(programDirectory.isValid());
    previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    programPath = programDirectory.filePath("velt4on-update");
    ASSERT_TRUE(QFile::copy(VELT4ON_PROGRAM, programPath));
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", previousRuntime); }

  // Starts the program and waits until it holds the lock.
  void StartProgram(QProcess& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted());
    // Trying the lock would take it from the starting program; the kernel's list of locks tells without.
    EXPECT_TRUE(QTest::qWaitFor([&] { return HoldsLock(program.processId()); }, 20000));
  }

  bool HoldsLock(qint64 pid) const {
    struct stat lockFile {};
    if (::stat(SingleInstanceLockPath().c_str(), &lockFile) != 0) {
      return false;
    }
    // Lines read "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF".
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) {
      return false;
    }
    const QByteArray owner = " " + QByteArray::number(pid) + " ";
    const QByteArray inode = ":" + QByteArray::number(static_cast<qulonglong>(lockFile.st_ino)) + " ";
    for (const QByteArray& line : locks.readAll().split('\n')) {
      if (line.contains("FLOCK") && line.contains(owner) && line.contains(inode)) {
        return true;
      }
    }
    return false;
  }

  // True once the process catches SIGTERM: from then on the program turns it into a close.
  static bool CatchesTerminate(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
      return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("SigCgt:")) {
        const qulonglong caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return (caught & (1ull << (SIGTERM - 1))) != 0;
      }
    }
    return false;
  }

  QString SettingsBesideProgram() const { return programDirectory.filePath("velt4on-update.ini"); }

  QTemporaryDir runtime;
  QTemporaryDir programDirectory;
  QString programPath;
  QByteArray previousRuntime;
};

TEST_F(SingleInstance, ASecondCopyIsRefusedWhileTheFirstRunsAndANewOneStartsAfterItClosed) {
  QProcess first;
  StartProgram(first);
  SingleInstanceLock second;
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  EXPECT_EQ(second.Path(), QDir(runtime.path()).filePath("QOR_VELT4ON_UPDATE.lock").toStdString());

  // A second copy of the program shows its box and makes no window: closing it leaves no settings behind.
  QProcess secondCopy;
  secondCopy.setProcessEnvironment(first.processEnvironment());
  secondCopy.start(programPath, {});
  ASSERT_TRUE(secondCopy.waitForStarted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesTerminate(secondCopy.processId()); }, 20000));
  secondCopy.terminate();
  ASSERT_TRUE(secondCopy.waitForFinished(20000));
  EXPECT_EQ(secondCopy.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(secondCopy.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(SettingsBesideProgram()));
  EXPECT_TRUE(HoldsLock(first.processId()));

  // Terminating the first closes it as the user would: exit code 0, settings saved.
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  QFile settings(SettingsBesideProgram());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().startsWith("[MainSettings]\nMainTop="));

  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
  second.Release();

  QProcess next;
  StartProgram(next);
  ::kill(static_cast<pid_t>(next.processId()), SIGINT);
  ASSERT_TRUE(next.waitForFinished(20000));
  EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(SingleInstance, TheSystemReleasesTheLockOfACopyThatDied) {
  QProcess program;
  StartProgram(program);
  program.kill();
  ASSERT_TRUE(program.waitForFinished(20000));
  SingleInstanceLock next;
  EXPECT_EQ(next.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
}

TEST_F(SingleInstance, OnlyOneHolderAtATimeEvenWithinOneProcess) {
  SingleInstanceLock first;
  SingleInstanceLock second;
  ASSERT_EQ(first.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
}

TEST(AlreadyRunningBox, IsAPlainEnglishErrorBoxWithOneOkButton) {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  SetLanguageIndex(0);
  BoxAnswerer answerer([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    icon = box.icon();
    buttons = box.standardButtons();
  });
  ShowAlreadyRunningBox();
  ASSERT_TRUE(answerer.Answered());
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "Setup programm QOR_VELT4ON_UPDATE is already running");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

}  // namespace
