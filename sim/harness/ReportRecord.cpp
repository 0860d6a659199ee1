/*
 * Turns each report into one line of hex text in a file. Open() comes first, before another thread
 * appends, since it takes no lock. Append() and Finish() share the mutex, and while file_ is null
 * both do nothing.
 */
#include "sim/harness/ReportRecord.h"

#include <cerrno>
#include <cstring>

std::string HexBytes(const std::uint8_t* data, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first: 0x3A becomes "3a".
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

ReportRecord::~ReportRecord() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

bool ReportRecord::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    return true;
  }
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = "cannot write the record file " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void ReportRecord::Append(const CommandPacket& report) {
  const std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fprintf(file_, "%s\n", HexBytes(report.data(), report.size()).c_str());
    std::fflush(file_);
  }
}

void ReportRecord::Finish(const std::vector<std::uint8_t>& flash) {
  const std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fprintf(file_, "flash %s\n", HexBytes(flash.data(), flash.size()).c_str());
    std::fclose(file_);
    // Null keeps later appends and the destructor away from the closed file.
    file_ = nullptr;
  }
}
