#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One command or reply: a 38-byte HID feature report. Byte 0 is the report id, which hidapi (like the
// Windows HID API) expects in the buffer itself, so this array is exactly what goes to and comes from the
// transport.
//   0      report id, always 1
//   1      command (a write has bit 7 set), an echoed read command, a status byte, or 0 for "no reply yet"
//   2..3   offset, little-endian
//   4      number of data bytes (at most 32)
//   5..36  data
//   37     Crc8 of bytes 1..36
inline constexpr std::size_t kPacketSize = 38;
using CommandPacket = std::array<std::uint8_t, kPacketSize>;

inline constexpr std::uint8_t kReportId = 1;
inline constexpr std::size_t kPacketReportId = 0;
inline constexpr std::size_t kPacketCommand = 1;
inline constexpr std::size_t kPacketOffset = 2;
inline constexpr std::size_t kPacketLength = 4;
inline constexpr std::size_t kPacketData = 5;
inline constexpr std::size_t kPacketChecksum = 37;
inline constexpr std::size_t kPacketDataSize = 32;
inline constexpr std::size_t kPacketChecksummed = 36;  // bytes 1..36

// Command codes.
inline constexpr std::uint8_t CommandReadInfo = 1;
inline constexpr std::uint8_t CommandWriteImage = 2;
inline constexpr std::uint8_t CommandReset = 3;
inline constexpr std::uint8_t kWriteFlag = 0x80;

// Status bytes a controller answers in byte 1.
inline constexpr std::uint8_t kStatusDone = 0xFF;
inline constexpr std::uint8_t kStatusParamError = 0xFE;
inline constexpr std::uint8_t kStatusResultError = 0xFD;

std::uint8_t Crc8(std::uint8_t initial, const std::uint8_t* data, std::size_t count);

inline std::uint16_t PacketOffset(const CommandPacket& packet) {
  return static_cast<std::uint16_t>(packet[kPacketOffset] | (packet[kPacketOffset + 1] << 8));
}

inline void SetPacketOffset(CommandPacket& packet, std::uint16_t offset) {
  packet[kPacketOffset] = static_cast<std::uint8_t>(offset & 0xFF);
  packet[kPacketOffset + 1] = static_cast<std::uint8_t>(offset >> 8);
}

inline std::uint8_t PacketChecksum(const CommandPacket& packet) {
  return Crc8(0, packet.data() + kPacketCommand, kPacketChecksummed);
}

// Sets the report id and the checksum: the last step before a packet goes on the wire.
inline void SealPacket(CommandPacket& packet) {
  packet[kPacketReportId] = kReportId;
  packet[kPacketChecksum] = PacketChecksum(packet);
}
