#include "link/CommandPacket.h"

// One shift per byte (not eight): c = r ^ b; r = (c << 1) ^ (bit 7 of c ? 0x21 : 0). No reflection, no final
// XOR.
std::uint8_t Crc8(std::uint8_t initial, const std::uint8_t* data, std::size_t count) {
  std::uint8_t r = initial;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(r ^ data[i]);
    r = static_cast<std::uint8_t>(c << 1);
    if (c & 0x80) {
      r ^= 0x21;
    }
  }
  return r;
}
