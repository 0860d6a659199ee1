/*
 * Turns version numbers and the name field into text and writes the name back, with zero padding
 * to the record's end so that it reads back without a stored length.
 */
#include "link/DeviceInfo.h"

#include <algorithm>

#include "lang/Cp1251.h"
#include "lang/TextFormat.h"

std::string VersionText(std::uint16_t version) {
  return FormatText("%u.%02u", version / 100u, version % 100u);
}

std::string DeviceInfo::RawName() const {
  const auto* begin = bytes.data() + kDeviceNameOffset;
  const auto* end = std::find(begin, bytes.data() + kDeviceInfoSize, std::uint8_t{0});
  return std::string(begin, end);
}

std::string DeviceInfo::DisplayName() const {
  return Cp1251ToUtf8(RawName());
}

void DeviceInfo::SetName(std::string_view name) {
  std::fill(bytes.begin() + kDeviceNameOffset, bytes.end(), std::uint8_t{0});
  // A 30-byte name is cut to 22 bytes.
  const std::size_t kept = std::min(name.size(), kDeviceNameSize - 1);
  std::copy_n(name.begin(), kept, bytes.begin() + kDeviceNameOffset);
}
