/*
 * Checks the byte layout of the update files that UpdateFileBuilder produces, and the helpers used
 * to judge it. ReferenceCrc16Xmodem is first held to known CRC-16/XMODEM results, because the
 * layout test then uses it to work out the checksum it expects. The remaining tests cover
 * deliberately altered checksums, the patterned image and a round trip through the disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "sim/UpdateFileBuilder.h"

namespace {

struct CrcCase {
  const char* name;
  std::string bytes;
  std::uint16_t expected;
};

// PrintToStringParamName turns this output into the test name's suffix, so each case name must be
// unique and hold only letters, digits or underscores.
void PrintTo(const CrcCase& c, std::ostream* out) {
  *out << c.name;
}

class ReferenceCrc : public testing::TestWithParam<CrcCase> {};

TEST_P(ReferenceCrc, MatchesPublishedValues) {
  const std::string& bytes = GetParam().bytes;
  EXPECT_EQ(ReferenceCrc16Xmodem(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Xmodem, ReferenceCrc,
                         testing::Values(CrcCase{"CheckString", "123456789", 0x31C3},
                                         CrcCase{"Abc", "abc", 0x9DD6}, CrcCase{"A", "A", 0x58E5},
                                         CrcCase{"ByteFF", std::string(1, '\xFF'), 0x1EF0},
                                         CrcCase{"NoBytes", "", 0x0000}),
                         testing::PrintToStringParamName());

TEST(UpdateFileBuilder, LaysOutHeaderImageAndChecksumLowByteFirst) {
  UpdateFileBuilder builder;
  builder.serialNumber = 0x11223344;
  builder.applicationVersion = 0x0203;
  builder.deviceCode = 9;
  builder.deviceType = 4;
  builder.image = {0xAA, 0xBB, 0xCC};

  const std::vector<std::uint8_t> file = builder.Build();
  // 4 bytes of serial number, 2 of version, 1 each of code and type, 3 of image and 2 of checksum.
  ASSERT_EQ(file.size(), 13u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 11),
            (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0x03, 0x02, 9, 4, 0xAA, 0xBB, 0xCC}));
  // The checksum covers header and image, the 11 bytes ahead of it, but not itself.
  const std::uint16_t crc = ReferenceCrc16Xmodem(file.data(), 11);
  EXPECT_EQ(file[11], crc & 0xFF);
  EXPECT_EQ(file[12], crc >> 8);
}

TEST(UpdateFileBuilder, CanStoreTheChecksumSwappedOrWrong) {
  UpdateFileBuilder builder;
  const std::vector<std::uint8_t> good = builder.Build();
  const std::size_t n = good.size();

  builder.checksumHighByteFirst = true;
  const std::vector<std::uint8_t> swapped = builder.Build();
  EXPECT_EQ(swapped[n - 2], good[n - 1]);
  EXPECT_EQ(swapped[n - 1], good[n - 2]);

  // Back to the normal order, so that breakChecksum is the one difference from `good`.
  builder.checksumHighByteFirst = false;
  builder.breakChecksum = true;
  const std::vector<std::uint8_t> broken = builder.Build();
  EXPECT_NE(broken[n - 2], good[n - 2]);
  EXPECT_NE(broken[n - 1], good[n - 1]);
  EXPECT_TRUE(std::equal(good.begin(), good.end() - 2, broken.begin()));
}

TEST(VersionedImage, CarriesTheVersionFirstAndDiffersFromBlockToBlock) {
  const std::vector<std::uint8_t> image = VersionedImage(96, 0x0123);
  ASSERT_EQ(image.size(), 96u);
  EXPECT_EQ(image[0], 0x23);
  EXPECT_EQ(image[1], 0x01);
  // Bytes 32-63 against 64-95: were they equal, a test could not notice 32-byte blocks written in
  // the wrong order.
  EXPECT_FALSE(std::equal(image.begin() + 32, image.begin() + 64, image.begin() + 64));
  // An image too short for the version keeps just its low byte.
  EXPECT_EQ(VersionedImage(1, 0x0123), std::vector<std::uint8_t>{0x23});
  EXPECT_TRUE(VersionedImage(0, 0x0123).empty());

  const UpdateFileBuilder builder = UpdateFileBuilder::ForVersion(0x0456, 40);
  EXPECT_EQ(builder.applicationVersion, 0x0456);
  EXPECT_EQ(builder.image, VersionedImage(40, 0x0456));
}

TEST(UpdateFileBuilder, WritesTheFileToDisk) {
  const std::string path = testing::TempDir() + "/builder-test.LDR";
  const UpdateFileBuilder builder = UpdateFileBuilder::ForVersion(123, 100);
  ASSERT_TRUE(builder.WriteTo(path));

  // Larger than the expected file, so surplus bytes on disk show up as a size mismatch.
  std::vector<std::uint8_t> read(200);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(read, builder.Build());

  EXPECT_FALSE(builder.WriteTo(testing::TempDir() + "/no-such-directory/x.LDR"));
}

}  // namespace
