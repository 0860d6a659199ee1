#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for one read in binary, closed when this goes; one small source file per platform.
class FileReader {
 public:
  // `path` is UTF-8, also where the system's narrow strings are in another code page.
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // A file whose length is its content: not a pipe, socket or device, nor a file the kernel makes up as it
  // is read (/proc, /sys). Checked before reading, which such a file could hang or fill with nonsense.
  bool IsRegularFile() const;
  // -1 when the length cannot be determined.
  std::int64_t Length() const;
  // True when all `count` bytes arrived.
  bool ReadAll(std::uint8_t* destination, std::size_t count) const;

 private:
  int fd_;
};
