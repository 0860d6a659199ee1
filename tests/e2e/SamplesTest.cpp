// velt4on-samples writes one file per case the update tells apart, each made for the controller it is given.
#include <gtest/gtest.h>

#include <filesystem>

#include "SimProcess.h"
#include "sim/UpdateFileBuilder.h"

namespace {

// One row of the table below. Versions count hundredths, so 251 belongs to the file named 2.51.
struct Expected {
  std::string name;
  std::uint32_t serial;
  std::uint16_t version;
  bool checksumValid;
};

// Little-endian: byte i lands at bit 8 * i, so the bytes 01 00 00 00 give 1. There is no bounds
// check, so the caller must make sure that four bytes exist at `at`.
std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Going through uint8_t first keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes where char is signed.
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

TEST(Samples, OneFilePerCaseForTheGivenController) {
  TempDir dir;
  ASSERT_EQ(RunProcess({VELT4ON_SAMPLES_PATH, "--serial", "4294967295", "--app-version", "250",
                        "--device-code", "3", "--device-type", "9", dir.Path()}),
            0);
  const std::vector<Expected> expected = {
      {"newer-2.51.LDR", 4294967295u, 251, true}, {"same-2.50.LDR", 4294967295u, 250, true},
      {"older-2.49.LDR", 4294967295u, 249, true}, {"broken-checksum.LDR", 4294967295u, 251, false},
      {"other-serial.LDR", 1, 251, true},
  };
  // Counting the entries catches a surplus file, which the loop over the expected names would
  // miss.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                                   std::filesystem::directory_iterator())),
            expected.size());
  for (const Expected& file : expected) {
    SCOPED_TRACE(file.name);
    const std::string bytes = ReadTextFile(dir.File(file.name));
    // A missing file reads as an empty string and must stop the test here, before bytes 0 to 9 are
    // indexed.
    ASSERT_GE(bytes.size(), 10u);
    ASSERT_LE(bytes.size(), 8192u);
    EXPECT_EQ(Read32(bytes, 0), file.serial);
    EXPECT_EQ(Read16(bytes, 4), file.version);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[6]), 3);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[7]), 9);
    // The image carries its version, which the emulated controller shows after the update.
    EXPECT_EQ(Read16(bytes, 8), file.version);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The checksum covers everything but the last two bytes, which store it low byte first.
    const std::uint16_t crc = ReferenceCrc16Xmodem(data, bytes.size() - 2);
    EXPECT_EQ(Read16(bytes, bytes.size() - 2) == crc, file.checksumValid);
  }
}

TEST(Samples, LeavesOutVersionsThatCannotExist) {
  TempDir dir;
  ASSERT_EQ(RunProcess({VELT4ON_SAMPLES_PATH, "--app-version", "0", dir.Path()}), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("newer-0.01.LDR")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("same-0.00.LDR")));
  // One below version 0 would wrap to 65535 in 16 bits, hence this name.
  EXPECT_FALSE(std::filesystem::exists(dir.File("older-655.35.LDR")));
  EXPECT_EQ(RunProcess({VELT4ON_SAMPLES_PATH, "--app-version", "65536", dir.Path()}), 2);
}

}  // namespace
