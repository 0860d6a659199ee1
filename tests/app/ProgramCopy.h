#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "instance/SingleInstance.h"

// A copy of the program in a directory of its own, so that its settings file lies beside it. Every test
// process of these tests runs in a network namespace of its own (see OwnNetwork.h), so the copies it starts
// meet the single-instance lock of no other copy and of no other test.
class ProgramCopy : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programDirectory.isValid());
    programPath = programDirectory.filePath("velt4on-update");
    ASSERT_TRUE(QFile::copy(VELT4ON_PROGRAM, programPath));
  }

  // The test's environment, with the window offscreen.
  static QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
  }

  // Starts the program and waits until it holds the lock.
  void StartProgram(QProcess& program, const QProcessEnvironment& environment = OffscreenEnvironment()) {
    Start(program, QProcess::ForwardedErrorChannel, environment);
    EXPECT_TRUE(QTest::qWaitFor([&] { return HoldsLock(program.processId()); }, 20000));
  }

  // Starts the program and waits until a SIGTERM would close it.
  void Start(QProcess& program, QProcess::ProcessChannelMode channels,
             const QProcessEnvironment& environment = OffscreenEnvironment()) {
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(channels);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesTerminate(program.processId()); }, 20000));
  }

  // True when the process holds the lock's listening socket. Trying the lock would knock on it; the kernel's
  // list of sockets and the process's descriptors tell without.
  static bool HoldsLock(qint64 pid) {
    const QByteArray inode = ListeningLockInode();
    if (inode.isEmpty()) {
      return false;
    }
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& name : QDir(descriptors).entryList(QDir::Files | QDir::System)) {
      if (QFile::symLinkTarget(descriptors + "/" + name).endsWith("socket:[" + inode + "]")) {
        return true;
      }
    }
    return false;
  }

  // The inode of the socket listening under the lock's name in this network namespace, or nothing.
  static QByteArray ListeningLockInode() {
    // Lines read "Num RefCount Protocol Flags Type St Inode Path"; a listening socket has flag 0x10000.
    QFile sockets("/proc/net/unix");
    if (!sockets.open(QIODevice::ReadOnly)) {
      return {};
    }
    const QByteArray name = QByteArray::fromStdString(SingleInstanceLock::Name());
    for (const QByteArray& line : sockets.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() == 8 && fields[7] == name && (fields[3].toULong(nullptr, 16) & 0x10000) != 0) {
        return fields[6];
      }
    }
    return {};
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

  QTemporaryDir programDirectory;
  QString programPath;
};
