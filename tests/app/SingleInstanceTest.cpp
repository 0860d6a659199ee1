#include <gmock/gmock.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LockSquatter.h"
#include "ProgramCopy.h"
#include "WindowFixture.h"
#include "app/AlreadyRunningBox.h"
#include "app/FrontRequests.h"
#include "app/MainWindowRun.h"
#include "instance/SingleInstance.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using SingleInstance = ProgramCopy;

// A process of `user` that connects to the lock and ends, as a later copy of that user would.
void KnockAs(uid_t user) {
  const std::string name = SingleInstanceLock::Name().substr(1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int knock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = knock >= 0 && ::syscall(SYS_setresgid, user, user, user) == 0 &&
                    ::syscall(SYS_setresuid, user, user, user) == 0 &&
                    ::connect(knock, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Terminates a copy that should be showing the "already running" box: it ends at once with code 0 and, having
// made no window, saves no settings.
void ExpectRefusedCopy(QProcess& copy, const QString& settingsPath) {
  copy.terminate();
  ASSERT_TRUE(copy.waitForFinished(20000));
  EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(copy.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(settingsPath));
}

void CloseAsTheUserWould(QProcess& program) {
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(SingleInstance, ASecondCopyIsRefusedWhileTheFirstRunsAndANewOneStartsAfterItClosed) {
  QProcess first;
  StartProgram(first);
  SingleInstanceLock second;
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  EXPECT_EQ(SingleInstanceLock::Name(), "@QOR_VELT4ON_UPDATE." + std::to_string(::geteuid()));

  // A second copy of the program shows its box and makes no window: closing it leaves no settings behind.
  QProcess secondCopy;
  Start(secondCopy, QProcess::ForwardedErrorChannel);
  ExpectRefusedCopy(secondCopy, SettingsBesideProgram());
  EXPECT_TRUE(HoldsLock(first.processId()));

  // Terminating the first closes it as the user would: exit code 0, settings saved.
  CloseAsTheUserWould(first);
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

// A desktop launcher, a terminal, su and ssh start copies in different environments for the same user: the
// second copy is refused however the two differ.
TEST_F(SingleInstance, TheEnvironmentACopyStartsInMakesNoLockOfItsOwn) {
  QTemporaryDir runtime;
  QTemporaryDir otherRuntime;
  ASSERT_TRUE(runtime.isValid() && otherRuntime.isValid());
  ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
  ASSERT_EQ(::chmod(otherRuntime.path().toLocal8Bit().constData(), 0700), 0);
  const QString notADirectory = runtime.filePath("file");
  QFile file(notADirectory);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  using Change = std::function<void(QProcessEnvironment&)>;
  const auto runtimeAt = [](const QString& path) -> Change {
    return [path](QProcessEnvironment& environment) { environment.insert("XDG_RUNTIME_DIR", path); };
  };
  const Change noRuntime = [](QProcessEnvironment& environment) { environment.remove("XDG_RUNTIME_DIR"); };
  const Change unusableHome = [&](QProcessEnvironment& environment) {
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("HOME", "/nonexistent");
    environment.insert("XDG_CACHE_HOME", notADirectory);
  };
  struct Case {
    const char* name;
    Change first;
    Change second;
  };
  const Case cases[] = {
      {"a runtime directory, then none", runtimeAt(runtime.path()), noRuntime},
      {"none, then a runtime directory", noRuntime, runtimeAt(runtime.path())},
      {"two runtime directories", runtimeAt(runtime.path()), runtimeAt(otherRuntime.path())},
      {"a runtime directory, then an unusable home and cache", runtimeAt(runtime.path()), unusableHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment firstEnvironment = OffscreenEnvironment();
    c.first(firstEnvironment);
    QProcessEnvironment secondEnvironment = OffscreenEnvironment();
    c.second(secondEnvironment);

    QProcess first;
    StartProgram(first, firstEnvironment);
    QProcess second;
    Start(second, QProcess::ForwardedErrorChannel, secondEnvironment);
    ExpectRefusedCopy(second, SettingsBesideProgram());
    CloseAsTheUserWould(first);
    QFile::remove(SettingsBesideProgram());
  }
}

// Files, FIFOs and directories where a lock file might be looked for change nothing: the copy starts at once
// (a FIFO opened for reading would block it for ever), holds the lock, and a second copy is refused.
TEST_F(SingleInstance, NothingPlantedInTheFilesystemHangsOrDisablesTheLock) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
  const QString lockPath = runtime.filePath("QOR_VELT4ON_UPDATE.lock");
  const QString cacheFile = runtime.filePath("cache");
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::function<void(QProcessEnvironment&)> point;
  };
  const auto inRuntime = [&](QProcessEnvironment& environment) {
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
  };
  const Case cases[] = {
      {"a FIFO in the runtime directory",
       [&] { ASSERT_EQ(::mkfifo(lockPath.toLocal8Bit().constData(), 0600), 0); }, inRuntime},
      {"a directory in the runtime directory", [&] { ASSERT_TRUE(QDir().mkdir(lockPath)); }, inRuntime},
      {"a file in place of the cache directory, no runtime directory",
       [&] {
         QFile file(cacheFile);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       },
       [&](QProcessEnvironment& environment) {
         environment.remove("XDG_RUNTIME_DIR");
         environment.insert("XDG_CACHE_HOME", cacheFile);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(lockPath);
    QDir().rmdir(lockPath);
    c.plant();
    QProcessEnvironment environment = OffscreenEnvironment();
    c.point(environment);

    QProcess program;
    StartProgram(program, environment);
    ASSERT_TRUE(HoldsLock(program.processId()));
    SingleInstanceLock second;
    EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
    CloseAsTheUserWould(program);
    QFile::remove(SettingsBesideProgram());
  }
}

// The lock's name taken by another account (any account can bind any name), or bound and never listened on:
// the lock is unavailable, after a short wait for a copy between binding and listening, and with the reason;
// the program then says so and runs (ProgramClose).
TEST(SingleInstanceName, HeldByAnotherAccountOrNeverListenedOnIsUnavailableWithTheReason) {
  struct Case {
    const char* name;
    uid_t user;
    bool listening;
    std::string problem;
  };
  std::vector<Case> cases = {
      {"bound and never listened on", ::geteuid(), false,
       "the holder of the single-instance lock " + SingleInstanceLock::Name() + " does not answer"},
  };
  if (::geteuid() == 0) {
    cases.push_back({"held by another account", kOtherUser, true,
                     "the single-instance lock " + SingleInstanceLock::Name() +
                         " is held by another user (uid " + std::to_string(kOtherUser) + ")"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockSquatter squatter(c.user, c.listening);
    ASSERT_TRUE(squatter.Ready());
    SingleInstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Unavailable);
    EXPECT_THAT(lock.Problem(), StartsWith(c.problem));
  }
}

// Copies started at once, or while the running copy is stopped (its queue of knocks filling up): exactly
// one of them makes a window. A copy with a window saves its settings beside itself when it is closed by a
// signal; a refused one, closed in its box, saves none.
class SingleInstanceBurst : public SingleInstance {
 protected:
  // `count` copies, each in a folder of its own, let go together: each waits in a shell for a shared lock
  // on a file that this test holds until all of them wait, then becomes the program.
  void StartCopies(int count) {
    const QString gate = programDirectory.filePath("gate");
    QFile gateFile(gate);
    ASSERT_TRUE(gateFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(gateFile.handle(), LOCK_EX), 0);
    for (int index = 0; index < count; ++index) {
      const QString folder = programDirectory.filePath(QString("copy%1").arg(index));
      ASSERT_TRUE(QDir().mkpath(folder));
      // A hard link: the program finds its folder through the path it was started by.
      const QString program = folder + "/velt4on-update";
      ASSERT_TRUE(::link(programPath.toLocal8Bit().constData(), program.toLocal8Bit().constData()) == 0 ||
                  QFile::copy(programPath, program));
      folders_.push_back(folder);
    }
    for (const QString& folder : folders_) {
      auto copy = std::make_unique<QProcess>();
      copy->setProcessEnvironment(OffscreenEnvironment());
      copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      copy->start("/bin/sh", {"-c", "flock -s \"$0\" true; exec \"$1\"", gate, folder + "/velt4on-update"});
      copies_.push_back(std::move(copy));
    }
    for (const auto& copy : copies_) {
      ASSERT_TRUE(copy->waitForStarted());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return WaitingAt(gate) == count; }, 60000));
    ::flock(gateFile.handle(), LOCK_UN);
  }

  // The processes waiting for a lock on `path` (flock's command line names it).
  static int WaitingAt(const QString& path) {
    QByteArray expected;
    for (const QByteArray& argument :
         {QByteArray("flock"), QByteArray("-s"), path.toLocal8Bit(), QByteArray("true")}) {
      expected += argument;
      expected += '\0';
    }
    int waiting = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
      QFile commandLine("/proc/" + pid + "/cmdline");
      if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll() == expected) {
        ++waiting;
      }
    }
    return waiting;
  }

  // Waits until each copy has settled (held the lock or not), closes every one and counts the windows.
  int CloseAllAndCountWindows() {
    for (const auto& copy : copies_) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return CatchesTerminate(copy->processId()); }, 60000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ListeningLockInode().isEmpty(); }, 60000));
    // The holder last: a copy still about to knock again must not find the name free.
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < copies_.size(); ++index) {
      if (!HoldsLock(copies_[index]->processId())) {
        order.push_back(index);
      }
    }
    for (std::size_t index = 0; index < copies_.size(); ++index) {
      if (HoldsLock(copies_[index]->processId())) {
        order.push_back(index);
      }
    }
    EXPECT_EQ(order.size(), copies_.size());
    int windows = 0;
    for (const std::size_t index : order) {
      copies_[index]->terminate();
      EXPECT_TRUE(copies_[index]->waitForFinished(60000));
      EXPECT_EQ(copies_[index]->exitStatus(), QProcess::NormalExit);
      windows += QFile::exists(folders_[index] + "/velt4on-update.ini") ? 1 : 0;
    }
    return windows;
  }

  std::vector<QString> folders_;
  std::vector<std::unique_ptr<QProcess>> copies_;
};

class SimultaneousStarts : public SingleInstanceBurst, public testing::WithParamInterface<int> {};

TEST_P(SimultaneousStarts, MakeExactlyOneWindow) {
  StartCopies(GetParam());
  EXPECT_EQ(CloseAllAndCountWindows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Copies, SimultaneousStarts, testing::Values(20, 50),
                         [](const testing::TestParamInfo<int>& count) {
                           return std::to_string(count.param) + "AtOnce";
                         });

TEST_F(SingleInstanceBurst, StartsWhileTheRunningCopyIsStoppedMakeNoWindow) {
  QProcess first;
  StartProgram(first);
  ASSERT_TRUE(HoldsLock(first.processId()));
  ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
  // More than the queue of knocks used to hold.
  StartCopies(24);
  EXPECT_EQ(CloseAllAndCountWindows(), 0);
  ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
  CloseAsTheUserWould(first);
}

// Only knocks from the same account ask for the window; each knock is answered once.
TEST(SingleInstanceName, OnlyThisUsersKnocksAskForTheFront) {
  SingleInstanceLock lock;
  ASSERT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
  EXPECT_FALSE(lock.TakeFrontRequests());
  if (::geteuid() == 0) {
    KnockAs(kOtherUser);
    EXPECT_FALSE(lock.TakeFrontRequests());
  }
  SingleInstanceLock later;
  EXPECT_EQ(later.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  EXPECT_TRUE(lock.TakeFrontRequests());
  EXPECT_FALSE(lock.TakeFrontRequests());
}

using FrontRequest = WindowTest;

TEST_F(FrontRequest, ALaterCopyBringsTheMinimisedWindowToTheFront) {
  SingleInstanceLock lock;
  ASSERT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
  FrontRequests requests(lock, &BringMainFormToFront);
  form->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }, 5000));

  SingleInstanceLock later;
  ASSERT_EQ(later.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isMinimized() && form->isActiveWindow(); }, 5000));
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
