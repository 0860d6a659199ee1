#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, most significant bit first, no reflection, no final
// XOR), bit by bit. Written apart from the program's own checksum so that tests have an independent answer.
std::uint16_t ReferenceCrc16Xmodem(const std::uint8_t* data, std::size_t count);

// An image of `size` bytes whose first two bytes hold `version` (little-endian), as the emulated controller
// reads it after an update; the rest is a pattern that differs from block to block.
std::vector<std::uint8_t> VersionedImage(std::size_t size, std::uint16_t version);

// Builds update files: an 8-byte header (serial number u32, application version u16, device code, device
// type, little-endian), the image, and the CRC-16/XMODEM of header and image, low byte first unless asked
// otherwise.
struct UpdateFileBuilder {
  std::uint32_t serialNumber = 0;
  std::uint16_t applicationVersion = 101;
  std::uint8_t deviceCode = 7;
  std::uint8_t deviceType = 2;
  std::vector<std::uint8_t> image = VersionedImage(64, 101);
  bool breakChecksum = false;  // store a checksum that does not match
  bool checksumHighByteFirst = false;

  // A file for `version` with an image of `imageSize` bytes that carries the same version.
  static UpdateFileBuilder ForVersion(std::uint16_t version, std::size_t imageSize);

  std::vector<std::uint8_t> Build() const;
  // Writes the file; false when it cannot be written completely.
  bool WriteTo(const std::string& path) const;
};

// Writes bytes to a file, replacing it; false when it cannot be written completely.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
