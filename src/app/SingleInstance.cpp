#include "app/SingleInstance.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>

namespace {
constexpr const char* kAlreadyRunningText = "Setup programm QOR_VELT4ON_UPDATE is already running";
constexpr const char* kAlreadyRunningTitle = "Error";
}  // namespace

#ifdef _WIN32

std::string SingleInstanceLockPath() {
  return kSingleInstanceName;
}

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  Release();
  path_ = SingleInstanceLockPath();
  // Creating an existing mutex opens it and says so: the test and the creation are one step.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, path_.c_str());
  if (mutex == nullptr) {
    return Outcome::Unavailable;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Outcome::HeldElsewhere;
  }
  mutex_ = mutex;
  return Outcome::Acquired;
}

void SingleInstanceLock::Release() {
  if (mutex_ != nullptr) {
    ::CloseHandle(static_cast<HANDLE>(mutex_));
    mutex_ = nullptr;
  }
}

#else

std::string SingleInstanceLockPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
    return QDir(runtime).filePath(QStringLiteral("%1.lock").arg(kSingleInstanceName)).toStdString();
  }
  const QString name = QStringLiteral("%1-%2.lock").arg(kSingleInstanceName).arg(getuid());
  return QDir(QDir::tempPath()).filePath(name).toStdString();
}

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  Release();
  path_ = SingleInstanceLockPath();
  // Read access is enough for flock, so a lock file that another account created read-only still works.
  descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (descriptor_ < 0) {
    return Outcome::Unavailable;
  }
  int locked = 0;
  do {
    locked = ::flock(descriptor_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    return Outcome::Acquired;
  }
  const bool heldElsewhere = errno == EWOULDBLOCK;
  ::close(descriptor_);
  descriptor_ = -1;
  return heldElsewhere ? Outcome::HeldElsewhere : Outcome::Unavailable;
}

void SingleInstanceLock::Release() {
  if (descriptor_ >= 0) {
    // Closing the last descriptor releases the lock; the file stays, so no copy ever locks a file that
    // another copy is about to delete.
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

#endif

void ShowAlreadyRunningBox() {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kAlreadyRunningTitle),
                  QString::fromLatin1(kAlreadyRunningText), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}
