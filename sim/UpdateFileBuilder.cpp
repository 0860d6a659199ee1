/*
 * Builds the bytes of an update file in memory, optionally with a deliberately wrong checksum, and
 * writes them to disk. Build lays out header, image and checksum in that order, since the checksum
 * covers everything before it. WriteTo passes that result on to WriteFileBytes, which can also be
 * called alone with other bytes. The builder keeps no state between calls, so its fields may be
 * changed and the file built again.
 */
#include "sim/UpdateFileBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "lang/Utf8Path.h"

namespace {
constexpr std::size_t kHeaderSize = 8;
}

std::uint16_t ReferenceCrc16Xmodem(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      const bool top = (crc & 0x8000) != 0;
      crc = static_cast<std::uint16_t>(crc << 1);
      if (top) {
        crc ^= 0x1021;
      }
    }
  }
  return crc;
}

std::vector<std::uint8_t> VersionedImage(std::size_t size, std::uint16_t version) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The i / 32 term shifts the pattern from one 32-byte block to the next: byte 0 of block 1 is
    // 32 * 7 + 1 = 225, where the same place in block 0 starts from 0.
    image[i] = static_cast<std::uint8_t>((i * 7 + i / 32) & 0xFF);
  }
  if (size >= 1) {
    image[0] = static_cast<std::uint8_t>(version & 0xFF);
  }
  if (size >= 2) {
    image[1] = static_cast<std::uint8_t>(version >> 8);
  }
  return image;
}

UpdateFileBuilder UpdateFileBuilder::ForVersion(std::uint16_t version, std::size_t imageSize) {
  UpdateFileBuilder builder;
  builder.applicationVersion = version;
  builder.image = VersionedImage(imageSize, version);
  return builder;
}

std::vector<std::uint8_t> UpdateFileBuilder::Build() const {
  std::vector<std::uint8_t> file;
  file.reserve(kHeaderSize + image.size() + 2);
  for (int shift = 0; shift < 32; shift += 8) {
    file.push_back(static_cast<std::uint8_t>((serialNumber >> shift) & 0xFF));
  }
  file.push_back(static_cast<std::uint8_t>(applicationVersion & 0xFF));
  file.push_back(static_cast<std::uint8_t>(applicationVersion >> 8));
  file.push_back(deviceCode);
  file.push_back(deviceType);
  file.resize(kHeaderSize + image.size());
  std::copy(image.begin(), image.end(), file.begin() + kHeaderSize);

  // Taken before the two checksum bytes are appended, so it covers just header and image.
  std::uint16_t crc = ReferenceCrc16Xmodem(file.data(), file.size());
  if (breakChecksum) {
    // Flips the lowest bit of each byte, so 0x1234 becomes 0x1335 and neither half matches by
    // chance.
    crc ^= 0x0101;  // both bytes change
  }
  const auto low = static_cast<std::uint8_t>(crc & 0xFF);
  const auto high = static_cast<std::uint8_t>(crc >> 8);
  file.push_back(checksumHighByteFirst ? high : low);
  file.push_back(checksumHighByteFirst ? low : high);
  return file;
}

bool UpdateFileBuilder::WriteTo(const std::string& path) const {
  return WriteFileBytes(path, Build());
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The path is UTF-8, which Windows' narrow calls would read in the ANSI code page.
  std::ofstream file(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file) {
    return false;
  }
  // An empty vector's data may be null, which write must not be given even for no bytes.
  if (!bytes.empty()) {
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  file.close();
  return !file.fail();
}
