#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/DeviceInfo.h"
#include "link/LinkShell.h"

class UpdateShell;

// An update file (*.LDR), little-endian:
//   0  serial number (32 bits; 0 fits any controller)   4  application version (hundredths)
//   6  device code   7  device type   8..N-3  image   N-2..N-1  Crc16 of bytes 0..N-3, low byte first
// The file's length alone delimits the image; there is no magic number or length field.
inline constexpr std::size_t kUpdateHeaderSize = 8;
inline constexpr std::size_t kUpdateChecksumSize = 2;
inline constexpr std::size_t kUpdateFileMinSize = kUpdateHeaderSize + kUpdateChecksumSize;
inline constexpr std::size_t kUpdateFileMaxSize = 8192;
// The transfer sends the image, the checksum and the 30 bytes behind the file; for a file of the largest size
// those lie past its end, so the buffer carries them as a zero-filled extension.
inline constexpr std::size_t kUpdateTrailingBytes = 30;
inline constexpr std::size_t kUpdateBufferSize = kUpdateFileMaxSize + kUpdateTrailingBytes;

std::uint16_t Crc16Step(std::uint8_t byte, std::uint16_t crc);
// CRC-16/XMODEM over `count` bytes, starting from 0.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t count);

// A copy of the first 8 bytes of the file last accepted by its checksum.
struct UpdateHeader {
  std::uint32_t serialNumber = 0;
  std::uint16_t applicationVersion = 0;
  std::uint8_t deviceCode = 0;
  std::uint8_t deviceType = 0;
};

UpdateHeader ParseUpdateHeader(const std::uint8_t* bytes);

// An update file as read.
struct UpdateState {
  // The file last read, from its beginning; zeros behind it (every load clears the whole buffer first).
  std::array<std::uint8_t, kUpdateBufferSize> UpdateFileBuffer{};
  // The length of the file last opened, set as soon as it is known; -1 when it could not be determined.
  std::int32_t UpdateFileLength = 0;
  UpdateHeader Header;
};

enum class UpdateFileCheck { Accepted, OpenFailed, SizeRejected, ReadFailed, ChecksumBad };

// Reads the file at `path` into `update` and checks it on its own: its size and its checksum, and logs its
// name and version into `log`. Accepted: `update` describes it; otherwise an error box of `boxes` has said
// why. The buffer keeps what was read.
UpdateFileCheck CheckUpdateFile(const std::string& path, UpdateState& update, LinkShell& log,
                                UpdateShell& boxes);

// A file loaded for an update: accepted or not, and what was read of it.
struct UpdateFileLoad {
  bool accepted = false;
  UpdateState file;
};

// Checks a file already read whole (`contents`, the file at `path`): its size, its checksum and its serial
// number against `device`, and logs its name and version. Rejected after an error box. What is written is
// what was checked: the file is not read again.
UpdateFileLoad AcceptUpdateFile(const std::string& path, const UpdateState& contents,
                                const DeviceInfo& device, LinkShell& log, UpdateShell& boxes);

// Reads the file at `path` and checks it: its size, its checksum and its serial number against `device`, and
// logs its name and version. Rejected after an error box.
UpdateFileLoad LoadUpdateFile(const std::string& path, const DeviceInfo& device, LinkShell& log,
                              UpdateShell& boxes);
