#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "lang/Utf8Path.h"

// A new, empty directory of a test's own under the system's temporary folder, removed with everything in it
// when this goes. Paths are UTF-8, as the program keeps them, on every platform.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
      return;
    }
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this))));
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("velt4on-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) {
        root_ = candidate;
      }
    }
  }
  ~ScratchDirectory() {
    std::error_code error;
    if (!root_.empty()) {
      std::filesystem::remove_all(root_, error);
    }
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool IsValid() const { return !root_.empty(); }
  std::string Path() const { return Utf8FromPath(root_); }
  // `name` may hold directories, separated by '/'.
  std::string FilePath(const std::string& name) const {
    return Utf8FromPath((root_ / PathFromUtf8(name)).make_preferred());
  }

 private:
  std::filesystem::path root_;
};

// A file's bytes; "(unreadable)" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return file ? content : std::string("(unreadable)");
}

// Creates or truncates the file; true when every byte was written.
inline bool WriteBytes(const std::string& path, const std::string& content) {
  std::ofstream file(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  file.close();
  return !file.fail();
}

// The names in a directory, hidden ones included, sorted.
inline std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(directory), error)) {
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}
