/*
 * Checks the packet checksum twice: Crc8 alone against a table of known values, then SealPacket,
 * which has to store the same checksum in a whole packet.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "link/CommandPacket.h"

namespace {

struct Crc8Case {
  const char* name;
  std::uint8_t initial;
  std::vector<std::uint8_t> bytes;
  std::uint8_t expected;
};

void PrintTo(const Crc8Case& c, std::ostream* out) {
  *out << c.name;
}

// Leaves out the report id, so the command is at index 0 here; the result, 0x67, is also what
// SealPacket must store.
std::vector<std::uint8_t> ReadInfoChecksummedBytes() {
  std::vector<std::uint8_t> bytes(kPacketChecksummed, 0);
  bytes[0] = CommandReadInfo;
  return bytes;
}

class Crc8Vectors : public testing::TestWithParam<Crc8Case> {};

TEST_P(Crc8Vectors, MatchesKnownValue) {
  const Crc8Case& c = GetParam();
  EXPECT_EQ(Crc8(c.initial, c.bytes.data(), c.bytes.size()), c.expected);
}

// Each byte is XORed in, then the register shifts left once, and a bit 7 shifted out XORs in 0x21.
// Abc: 0x61 gives 0xC2; with 0x62 that is 0xA0, giving 0x40 ^ 0x21 = 0x61; with 0x63 that is 0x02,
// giving 0x04.
INSTANTIATE_TEST_SUITE_P(
    Checksum, Crc8Vectors,
    testing::Values(Crc8Case{"NoBytes", 0, {}, 0x00},
                    // One shift per byte, not eight: 'a' gives 0x61 << 1 = 0xC2, no feedback.
                    Crc8Case{"OneByteOneShift", 0, {0x61}, 0xC2},
                    Crc8Case{"Abc", 0, {0x61, 0x62, 0x63}, 0x04},
                    Crc8Case{"ReadInfoRequest", 0, ReadInfoChecksummedBytes(), 0x67},
                    // Zero bytes still move the register; bit 7 feeds back 0x21.
                    Crc8Case{"ZeroByteMovesRegister", 0x80, {0x00}, 0x21},
                    Crc8Case{"InitialValueCounts", 0x01, {0x00, 0x00}, 0x04}),
    [](const testing::TestParamInfo<Crc8Case>& param) { return param.param.name; });

TEST(SealPacket, SetsReportIdAndChecksumOfBytes1To36Only) {
  CommandPacket packet{};
  packet[kPacketCommand] = CommandReadInfo;
  packet[kPacketReportId] = 0x7E;  // overwritten, and not part of the checksum
  SealPacket(packet);
  EXPECT_EQ(packet[kPacketReportId], kReportId);
  EXPECT_EQ(packet[kPacketChecksum], 0x67);
}

}  // namespace
