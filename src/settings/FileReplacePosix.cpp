#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "settings/FileReplace.h"

namespace {

// As the kernel gives up on a path.
constexpr int kMostLinks = 40;

int SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  int result = ::fsync(fd);
  // Some file systems cannot sync a directory at all; their entries are as safe as they get.
  if (result != 0 && (errno == EINVAL || errno == ENOTSUP)) {
    result = 0;
  }
  return ::close(fd) == 0 ? result : -1;
}

std::optional<std::string> LinkContent(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

}  // namespace

FileCalls SystemFileCalls() {
  FileCalls calls;
  calls.createNew = [](const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  };
  calls.write = [](int fd, const char* data, std::size_t size) {
    return static_cast<std::int64_t>(::write(fd, data, size));
  };
  calls.sync = [](int fd) { return ::fsync(fd); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.rename = [](const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
  };
  calls.remove = [](const std::string& path) { return ::unlink(path.c_str()); };
  calls.syncDirectory = SyncDirectory;
  return calls;
}

// A link is followed only when it is the user's own: one planted by someone else (beside a copy that root
// then runs) must not turn the save into a write wherever it points. The file it leads to must be the user's
// too, and must exist: a write through a dangling link would create a file where the link's owner chose.
std::optional<ReplaceTarget> ReplaceTargetOf(const std::string& path) {
  const uid_t user = ::geteuid();
  ReplaceTarget target;
  std::string& current = target.path;
  current = path;
  bool throughLink = false;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT && !throughLink) {
        return target;
      }
      return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) {
      const std::optional<std::string> next = LinkContent(current);
      if (info.st_uid != user || !next || next->empty()) {
        return std::nullopt;
      }
      const std::size_t separator = current.find_last_of('/');
      current = next->front() == '/' || separator == std::string::npos
                    ? *next
                    : current.substr(0, separator + 1) + *next;
      throughLink = true;
      continue;
    }
    if (!S_ISREG(info.st_mode) || (throughLink && info.st_uid != user)) {
      return std::nullopt;
    }
    target.exists = true;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    target.mode = info.st_mode & 07777;
    return target;
  }
  return std::nullopt;
}

bool KeepOwnerAndMode(int fd, const ReplaceTarget& target) {
  struct stat created {};
  if (::fstat(fd, &created) != 0) {
    return false;
  }
  if ((created.st_uid != target.owner || created.st_gid != target.group) &&
      ::fchown(fd, static_cast<uid_t>(target.owner), static_cast<gid_t>(target.group)) != 0) {
    // Only root may give a file away. Anyone else keeps the group where they belong to it; a file that
    // another user left in this user's own folder becomes this user's.
    [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(target.group));
  }
  return ::fchmod(fd, static_cast<mode_t>(target.mode)) == 0;
}
