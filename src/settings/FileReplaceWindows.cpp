#include "lang/WindowsApi.h"
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "lang/Utf8Path.h"
#include "settings/FileReplace.h"

namespace {

// The largest count one _write takes; a larger content goes in parts.
constexpr std::size_t kLargestWrite = 1u << 30;

int ErrnoOfLastError() {
  switch (::GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

FileCalls SystemFileCalls() {
  FileCalls calls;
  calls.createNew = [](const std::string& path) {
    return ::_wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
  };
  calls.write = [](int fd, const char* data, std::size_t size) {
    const std::size_t count = size < kLargestWrite ? size : kLargestWrite;
    return static_cast<std::int64_t>(::_write(fd, data, static_cast<unsigned>(count)));
  };
  calls.sync = [](int fd) { return ::_commit(fd); };
  calls.close = [](int fd) { return ::_close(fd); };
  calls.rename = [](const std::string& from, const std::string& to) {
    if (::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    errno = ErrnoOfLastError();
    return -1;
  };
  calls.remove = [](const std::string& path) { return ::_wunlink(WideFromUtf8(path).c_str()); };
  // The move waited for the disk already (MOVEFILE_WRITE_THROUGH).
  calls.syncDirectory = [](const std::string&) { return 0; };
  return calls;
}

// The rename would replace a link itself and lose it, so a link (or any reparse point) is refused, as is
// anything that is not a file.
std::optional<ReplaceTarget> ReplaceTargetOf(const std::string& path) {
  ReplaceTarget target;
  target.path = path;
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
      return target;
    }
    return std::nullopt;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  target.exists = true;
  return target;
}

// A file created in the same folder inherits the folder's permissions, as the file it replaces did.
bool KeepOwnerAndMode(int, const ReplaceTarget&) {
  return true;
}
