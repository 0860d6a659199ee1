#include "settings/FileReplace.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "settings/PathSeparators.h"

namespace {

constexpr int kNameAttempts = 100;

// The new file, hidden beside the target under a name with a random part; another name is tried where one
// is taken (the new file is never one that existed). -1 when none could be created.
int CreateBeside(const FileCalls& calls, const std::string& target, std::string& temporary) {
  const std::size_t separator = target.find_last_of(kPathSeparators);
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Unpredictable enough for a name; unlike a random device it cannot fail.
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&temporary))));
  std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".";
    for (int i = 0; i < 8; ++i) {
      temporary += kLetters[letter(random)];
    }
    const int fd = calls.createNew(temporary);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

bool WriteAll(const FileCalls& calls, int fd, std::string_view content) {
  while (!content.empty()) {
    const std::int64_t written = calls.write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // A write that makes no progress would loop for ever; the disk is full in all but name.
    if (written <= 0) {
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  if (separator == std::string::npos) {
    return ".";
  }
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content, const FileCalls& calls) {
  const std::optional<ReplaceTarget> target = ReplaceTargetOf(path);
  if (!target) {
    return false;
  }
  std::string temporary;
  const int fd = CreateBeside(calls, target->path, temporary);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAll(calls, fd, content) && (!target->exists || KeepOwnerAndMode(fd, *target)) &&
                       calls.sync(fd) == 0;
  // Some file systems report a failed write only at the close.
  const bool closed = calls.close(fd) == 0;
  if (!written || !closed || calls.rename(temporary, target->path) != 0) {
    calls.remove(temporary);
    return false;
  }
  return calls.syncDirectory(DirectoryOf(target->path)) == 0;
}
