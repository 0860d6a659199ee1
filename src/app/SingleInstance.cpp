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
#include <QMessageBox>
#include <QStandardPaths>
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

namespace {

constexpr const char* kLockDirectoryName = "velt4on-update";

// An open descriptor of `path` when it is a directory that only this user can write: owned by the user, not
// writable by group or others (reading it plants nothing), and not reached through a symbolic link; -1
// otherwise.
int OpenPrivateDirectory(const std::string& path) {
  const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) {
    return -1;
  }
  struct stat status {};
  if (::fstat(directory, &status) != 0 || status.st_uid != ::geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(directory);
    return -1;
  }
  return directory;
}

// The directory of the lock, opened into `directory`: $XDG_RUNTIME_DIR when it is private, else a directory
// of the program's own in the user's cache directory, created private. A shared directory would let another
// account hold the lock, or plant a link in its place. When neither can be used, `directory` is -1 and the
// path is the one tried last.
std::string OpenLockDirectory(int& directory) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    directory = OpenPrivateDirectory(runtime.toStdString());
    if (directory >= 0) {
      return runtime.toStdString();
    }
  }
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  const std::string own = QDir(cache).filePath(QString::fromLatin1(kLockDirectoryName)).toStdString();
  directory = -1;
  if (!cache.isEmpty() && QDir().mkpath(cache)) {
    // An existing directory keeps its mode, and is checked like any other.
    ::mkdir(own.c_str(), S_IRWXU);
    directory = OpenPrivateDirectory(own);
  }
  return own;
}

std::string LockFileName() {
  return std::string(kSingleInstanceName) + ".lock";
}

}  // namespace

std::string SingleInstanceLockPath() {
  int directory = -1;
  const std::string path = OpenLockDirectory(directory) + "/" + LockFileName();
  if (directory >= 0) {
    ::close(directory);
  }
  return path;
}

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  Release();
  int directory = -1;
  path_ = OpenLockDirectory(directory) + "/" + LockFileName();
  if (directory < 0) {
    return Outcome::Unavailable;
  }
  // Read access is enough for flock.
  descriptor_ = ::openat(directory, LockFileName().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         S_IRUSR | S_IWUSR);
  ::close(directory);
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
