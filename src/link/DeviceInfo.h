#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A version in hundredths as it is written: 101 is "1.01".
std::string VersionText(std::uint16_t version);

// The controller's identity record, answered to CommandReadInfo at offset 0; little-endian fields:
//   0  application version (hundredths; 0: no application loaded)   2  serial number (32 bits)
//   6  loader version (hundredths)   8  device code   9  device type   10..32  name, NUL-terminated
// A reply carries at most 32 data bytes, so byte 32 stays 0 and the name always ends inside the record.
inline constexpr std::size_t kDeviceInfoSize = 33;
inline constexpr std::size_t kDeviceNameOffset = 10;
inline constexpr std::size_t kDeviceNameSize = kDeviceInfoSize - kDeviceNameOffset;

// The name by which the controller's application firmware identifies itself; any other name is its loader.
inline constexpr std::string_view kApplicationFirmwareName = "QOR-NOVRA-APPL";

struct DeviceInfo {
  std::array<std::uint8_t, kDeviceInfoSize> bytes{};

  std::uint16_t ApplicationVersion() const { return Read16(0); }
  std::uint32_t SerialNumber() const {
    return static_cast<std::uint32_t>(Read16(2)) | (static_cast<std::uint32_t>(Read16(4)) << 16);
  }
  std::uint16_t LoaderVersion() const { return Read16(6); }
  std::uint8_t DeviceCode() const { return bytes[8]; }
  std::uint8_t DeviceType() const { return bytes[9]; }
  // The name's bytes up to its NUL, as the controller sent them.
  std::string RawName() const;
  // The name for the log pane and the status bar (8-bit text decoded as Windows-1251).
  std::string DisplayName() const;
  // The controller runs its application firmware (else its loader).
  bool RunsApplication() const { return RawName() == kApplicationFirmwareName; }

  void Clear() { bytes.fill(0); }
  void SetApplicationVersion(std::uint16_t version) { Write16(0, version); }
  void SetSerialNumber(std::uint32_t serial) {
    Write16(2, static_cast<std::uint16_t>(serial & 0xFFFF));
    Write16(4, static_cast<std::uint16_t>(serial >> 16));
  }
  void SetLoaderVersion(std::uint16_t version) { Write16(6, version); }
  void SetDeviceCode(std::uint8_t code) { bytes[8] = code; }
  void SetDeviceType(std::uint8_t type) { bytes[9] = type; }
  // At most 22 bytes are kept, so the name still ends inside the record.
  void SetName(std::string_view name);

 private:
  std::uint16_t Read16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  void Write16(std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
};
