#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/UpdateFile.h"

// Why velt4on-cli turns an update file or an update away, each with a code that stays the same across
// versions and languages for scripts (--json "reason").
enum class Refusal {
  None,
  Missing,       // no such file
  Directory,     // a directory, not a file
  NotRegular,    // a pipe, socket, device, or a file the kernel makes up (/proc)
  Unreadable,    // cannot be opened (permission, or another system error)
  TooSmall,      // no image: at most header and checksum
  TooLarge,      // above the largest update file
  ReadFailed,    // opened but not read whole
  Checksum,      // the stored checksum differs from the contents'
  Serial,        // for another controller's serial number
  DeviceCode,    // for another device code
  DeviceType,    // for another device type
  SameVersion,   // declined: the controller runs this version already
  OlderVersion,  // declined: the controller runs a newer one
};

const char* RefusalCode(Refusal refusal);

// What an update file is, seen on its own (no controller): what the system says of it, its size, its
// header and checksums once it was read, and the refusal if any.
struct UpdateFileFacts {
  std::string fullPath;  // UTF-8, absolute
  Refusal refusal = Refusal::None;
  std::optional<std::int64_t> size;    // once opened
  std::optional<UpdateHeader> header;  // once read, also with a wrong checksum
  std::uint16_t storedChecksum = 0;    // with the header
  std::uint16_t computedChecksum = 0;
  int systemError = 0;   // errno of a failed open
  UpdateState contents;  // the file as read, once it was read whole: what an update checks and writes
};

// Reads the file at `path` (UTF-8) and checks its size and checksum, as an update would.
UpdateFileFacts ExamineUpdateFile(const std::string& path);

// The refusal of a file on its own as one line, in the current language, the full path first:
// "/srv/fw/main.LDR: checksum mismatch: file says 0x1234, contents give 0x5678".
std::string FileRefusalText(const UpdateFileFacts& facts);
// A file for another controller's serial number.
std::string SerialRefusalText(const std::string& fullPath, std::uint32_t fileSerial,
                              std::uint32_t controllerSerial);
// Whether a file whose serial number is `fileSerial` fits the controller with `controllerSerial`: 0 fits any.
bool SerialFits(std::uint32_t fileSerial, std::uint32_t controllerSerial);
// An update declined for its version (SameVersion or OlderVersion).
std::string DeclineText(Refusal refusal, std::uint16_t fileVersion, std::uint16_t controllerVersion);
// What a version comparison gives: None for a newer file.
Refusal VersionRefusal(std::uint16_t fileVersion, std::uint16_t controllerVersion);
