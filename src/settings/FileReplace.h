#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file-system calls a replace makes, each answering as the system call does (-1, with errno set, on
// failure), so that a test can make any one of them fail. Paths are UTF-8.
struct FileCalls {
  // Creates a file that did not exist (never opening an existing one or following a link) for writing.
  std::function<int(const std::string& path)> createNew;
  std::function<std::int64_t(int fd, const char* data, std::size_t size)> write;
  std::function<int(int fd)> sync;  // the file's content on the disk
  std::function<int(int fd)> close;
  std::function<int(const std::string& from, const std::string& to)> rename;  // over an existing file too
  std::function<int(const std::string& path)> remove;
  std::function<int(const std::string& directory)> syncDirectory;  // the directory's entries on the disk
};

FileCalls SystemFileCalls();

// Gives the file at `path` the content `content` in one step: written into a new file beside it, synced and
// closed, each step checked, then renamed over it. On any failure nothing is left behind and the file stays
// exactly as it was (only a failed sync of the directory after the rename leaves the new content in place,
// reported as a failure too). The file keeps its owner and its mode (the owner where the system allows the
// change: always for root, which is the case that matters). A symbolic link at `path` is followed only when
// the link, and the file it leads to, belong to the user running the program: that file is replaced and the
// link stays a link; any other link, and anything but a regular file, is refused and nothing is written.
bool ReplaceFileContent(const std::string& path, std::string_view content,
                        const FileCalls& calls = SystemFileCalls());

// Platform half (FileReplacePosix.cpp, FileReplaceWindows.cpp).

// What a replace replaces, found before it writes anything.
struct ReplaceTarget {
  std::string path;  // `path` itself, or the file its links lead to
  bool exists = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// None when the file must not be replaced.
std::optional<ReplaceTarget> ReplaceTargetOf(const std::string& path);

// Gives the new file `fd` the owner and the mode of the existing target.
bool KeepOwnerAndMode(int fd, const ReplaceTarget& target);
