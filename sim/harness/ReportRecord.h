#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "link/CommandPacket.h"

// Lower-case hexadecimal, two digits a byte, nothing between.
std::string HexBytes(const std::uint8_t* data, std::size_t count);

// The --record file: one line per report the controller took, written as it arrives (so a reader can follow
// a running program), and at the end a line "flash " with the flash image. Appends come from umockdev's
// worker thread.
class ReportRecord {
 public:
  ReportRecord() = default;
  ~ReportRecord();
  ReportRecord(const ReportRecord&) = delete;
  ReportRecord& operator=(const ReportRecord&) = delete;

  // An empty path records nothing. False with `error` when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  void Append(const CommandPacket& report);
  // Writes the flash line and closes the file; later appends are dropped.
  void Finish(const std::vector<std::uint8_t>& flash);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};
