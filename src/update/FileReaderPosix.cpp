#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "update/FileReader.h"

// Non-blocking, so that a named pipe picked by mistake cannot hang the open; regular files read as usual.
FileReader::FileReader(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

FileReader::~FileReader() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool FileReader::IsRegularFile() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  struct statfs system {};
  if (::fstatfs(fd_, &system) != 0) {
    return true;
  }
  // The kernel's own file systems, whose files are made as they are read (their size says nothing).
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case EFIVARFS_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return false;
    default:
      return true;
  }
}

std::int64_t FileReader::Length() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

bool FileReader::ReadAll(std::uint8_t* destination, std::size_t count) const {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_, destination + got, count - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}
