/*
 * Reads files through C runtime descriptors, opened by wide path. A failed open leaves a negative
 * descriptor, so IsOpen comes before the other calls.
 */
#include "lang/WindowsApi.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "lang/Utf8Path.h"
#include "update/FileReader.h"

// Without _O_BINARY the runtime could translate line ends and stop at a Ctrl-Z byte.
FileReader::FileReader(const std::string& path)
    : fd_(::_wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY)) {}

FileReader::~FileReader() {
  if (fd_ >= 0) {
    ::_close(fd_);
  }
}

bool FileReader::IsRegularFile() const {
  // A file on a disk, not a pipe, a console or another device.
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK;
}

std::int64_t FileReader::Length() const {
  struct _stat64 info {};
  if (::_fstat64(fd_, &info) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

// One _read may deliver less than asked, so the loop continues from `got`; end of file before
// `count` bytes is a failure.
bool FileReader::ReadAll(std::uint8_t* destination, std::size_t count) const {
  std::size_t got = 0;
  while (got < count) {
    const int n = ::_read(fd_, destination + got, static_cast<unsigned>(count - got));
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
