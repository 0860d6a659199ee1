#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"

// The program and its lock live in a directory of their own, so that neither a copy that the user runs nor
// another test sees them.
class ProgramCopy : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(cache.isValid());
    ASSERT_TRUE(programDirectory.isValid());
    previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    programPath = programDirectory.filePath("velt4on-update");
    ASSERT_TRUE(QFile::copy(VELT4ON_PROGRAM, programPath));
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    qputenv("XDG_CACHE_HOME", previousCache);
  }

  // Where the lock goes when the runtime directory cannot be trusted.
  QString OwnLockDirectory() const { return cache.filePath("velt4on-update"); }

  // Starts the program and waits until it holds the lock.
  void StartProgram(QProcess& program) {
    Start(program, QProcess::ForwardedErrorChannel);
    // Trying the lock would take it from the starting program; the kernel's list of locks tells without.
    EXPECT_TRUE(QTest::qWaitFor([&] { return HoldsLock(program.processId()); }, 20000));
  }

  // Starts the program offscreen, in the environment of the test, and waits until a SIGTERM would close it.
  void Start(QProcess& program, QProcess::ProcessChannelMode channels) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(channels);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesTerminate(program.processId()); }, 20000));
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
  QTemporaryDir cache;
  QTemporaryDir programDirectory;
  QString programPath;
  QByteArray previousRuntime;
  QByteArray previousCache;
};
