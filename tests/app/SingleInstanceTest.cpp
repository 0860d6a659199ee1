#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramCopy.h"
#include "WindowFixture.h"
#include "app/SingleInstance.h"

namespace {

using SingleInstance = ProgramCopy;

// A lock file as another account would hold it: open and locked for as long as this object lives.
class HeldLockFile {
 public:
  explicit HeldLockFile(const QString& path)
      : descriptor_(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(descriptor_, 0) << path.toStdString();
    EXPECT_EQ(::flock(descriptor_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLockFile() { ::close(descriptor_); }
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

 private:
  int descriptor_;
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

// Attacks through the runtime directory when it is not the user's alone: another account holds the lock file
// there (the program would say "already running" for ever), or puts a link in its place (the program would
// run unchecked). The program keeps its lock in its own private directory instead, and that lock works.
TEST_F(SingleInstance, AnotherAccountCanNeitherHoldNorDisableTheLock) {
  QTemporaryDir shared;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(shared.isValid() && elsewhere.isValid());
  const QString lockName = "QOR_VELT4ON_UPDATE.lock";
  struct Attack {
    const char* name;
    QString runtimeDirectory;
    std::function<void()> plant;
  };
  std::unique_ptr<HeldLockFile> held;
  const QString linkTarget = elsewhere.filePath("target");
  const QString linkedRuntime = elsewhere.filePath("runtime-link");
  ASSERT_TRUE(QFile::link(runtime.path(), linkedRuntime));
  std::vector<Attack> attacks = {
      {"a held lock file in a directory open to all", shared.path(),
       [&] {
         ASSERT_EQ(::chmod(shared.path().toLocal8Bit().constData(), 01777), 0);
         held = std::make_unique<HeldLockFile>(shared.filePath(lockName));
       }},
      {"a link in place of the lock file in a directory open to all", shared.path(),
       [&] {
         held.reset();
         ASSERT_TRUE(QFile::remove(shared.filePath(lockName)));
         ASSERT_TRUE(QFile::link(linkTarget, shared.filePath(lockName)));
       }},
      {"a held lock file behind a link in place of the runtime directory", linkedRuntime,
       [&] { held = std::make_unique<HeldLockFile>(runtime.filePath(lockName)); }},
  };
  QTemporaryDir foreign;
  ASSERT_TRUE(foreign.isValid());
  if (::geteuid() == 0) {
    // Only root can give a directory to another account.
    attacks.push_back({"a held lock file in another account's private directory", foreign.path(), [&] {
                         held = std::make_unique<HeldLockFile>(foreign.filePath(lockName));
                         ASSERT_EQ(::chown(foreign.path().toLocal8Bit().constData(), 65534, 65534), 0);
                       }});
  }
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    attack.plant();
    qputenv("XDG_RUNTIME_DIR", attack.runtimeDirectory.toLocal8Bit());
    SingleInstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
    EXPECT_EQ(lock.Path(), QDir(OwnLockDirectory()).filePath(lockName).toStdString());
    SingleInstanceLock second;
    EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(QFile::exists(linkTarget));
  }
  struct stat own {};
  ASSERT_EQ(::lstat(OwnLockDirectory().toLocal8Bit().constData(), &own), 0);
  EXPECT_TRUE(S_ISDIR(own.st_mode));
  EXPECT_EQ(own.st_mode & 0777, 0700u);
}

// The program's own directory is trusted only while no one else can write it: a link there is not followed,
// and a directory that others may write is not used; nor is a link in place of the lock file. The program
// then runs without the check (main says so on stderr).
TEST_F(SingleInstance, AnOwnDirectoryThatIsNotPrivateIsNotUsed) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", "", 1), 0);
  const std::string ownDirectory = OwnLockDirectory().toStdString();
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a link to a private directory",
       [&] { ASSERT_TRUE(QFile::link(elsewhere.path(), OwnLockDirectory())); }},
      {"a directory open to its group",
       [&] {
         ASSERT_EQ(::mkdir(ownDirectory.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(ownDirectory.c_str(), 0770), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(OwnLockDirectory());
    ::rmdir(ownDirectory.c_str());
    c.make();
    SingleInstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Unavailable);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  }

  // One that others may read but not write: nothing can be planted there, so it serves.
  ::rmdir(ownDirectory.c_str());
  ASSERT_EQ(::mkdir(ownDirectory.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(ownDirectory.c_str(), 0755), 0);
  {
    SingleInstanceLock readable;
    EXPECT_EQ(readable.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
  }
  ASSERT_TRUE(QFile::remove(QDir(OwnLockDirectory()).filePath("QOR_VELT4ON_UPDATE.lock")));

  // A link in place of the lock file in the private runtime directory.
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  const QString target = elsewhere.filePath("target");
  ASSERT_TRUE(QFile::link(target, runtime.filePath("QOR_VELT4ON_UPDATE.lock")));
  SingleInstanceLock lock;
  EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Unavailable);
  EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
