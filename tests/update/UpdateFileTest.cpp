/*
 * Checks the CRC-16 routines and the loading of update files. The checksum tests compare the
 * routines with known values and with two other calculations. The loading tests build a file in
 * memory, write it through the rig and load it against a device with a chosen serial number, then
 * look at the returned state and at the boxes and log lines kept by the recording shell. Together
 * they pin the order of the checks: the size and the checksum come before the log lines, and the
 * serial number comes after them.
 */
#include "update/UpdateFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "lang/Language.h"
#include "sim/UpdateFileBuilder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The textbook bit-by-bit CRC-16/XMODEM, to hold the table-free step against.
std::uint16_t BitwiseStep(std::uint8_t byte, std::uint16_t crc) {
  // The checksum works from the highest bit down, so the byte enters at the top of the 16 bits.
  crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    // The cast drops the bit shifted out of the 16. For byte 0x01 and crc 0, the value starts as
    // 0x0100, reaches 0x8000 after seven shifts, and the eighth turns it into 0x1021.
    crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

Bytes Ascii(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(Crc16Test, GivesThePublishedCheckValues) {
  const Bytes digits = Ascii("123456789");
  const Bytes abc = Ascii("abc");
  EXPECT_EQ(Crc16(digits.data(), digits.size()), 0x31C3);
  EXPECT_EQ(Crc16(abc.data(), abc.size()), 0x9DD6);
}

TEST(Crc16Test, StepAgreesWithTheBitwiseAlgorithm) {
  // Steps of 0x0101 give the 256 values from 0x0000 to 0xFFFF whose two bytes are equal. The
  // counters are wider than the values they stand for: a 16-bit crc would wrap past 0xFFFF and the
  // loop would not end.
  for (unsigned crc = 0; crc <= 0xFFFF; crc += 0x0101) {
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
      const auto b = static_cast<std::uint8_t>(byte);
      const auto c = static_cast<std::uint16_t>(crc);
      ASSERT_EQ(Crc16Step(b, c), BitwiseStep(b, c)) << "crc " << crc << " byte " << byte;
    }
  }
  // 8190 bytes is what the checksum covers in the largest file, 8192 bytes less the checksum's own
  // two.
  Bytes image(8190);
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Without the shifted term the pattern would repeat after 256 bytes; with it, image[256] is 2
    // while image[0] is 0.
    image[i] = static_cast<std::uint8_t>(i * 37 + (i >> 7));
  }
  EXPECT_EQ(Crc16(image.data(), image.size()), ReferenceCrc16Xmodem(image.data(), image.size()));
}

// The result is 10 bytes longer than imageLength, for the header and the checksum. The fields are
// set before Build, so the checksum matches them and a test gets past that check to the one it is
// after.
Bytes MakeUpdateFile(std::uint32_t serial, std::uint16_t version, std::size_t imageLength,
                     std::uint8_t deviceCode = 7, std::uint8_t deviceType = 2) {
  UpdateFileBuilder builder = UpdateFileBuilder::ForVersion(version, imageLength);
  builder.serialNumber = serial;
  builder.deviceCode = deviceCode;
  builder.deviceType = deviceType;
  return builder.Build();
}

class LoadUpdateFileTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kControllerSerial = 100200;

  void SetUp() override {
    device.SetSerialNumber(kControllerSerial);
    // Index 1 selects the English texts. Two tests switch to 0 for Russian, so each test sets its
    // language anew.
    SetLanguageIndex(1);
  }

  // Loads the file against `device` into `loaded`; 1 when accepted, else 0.
  int Load(const std::string& path) {
    // One shell receives both the log lines and the boxes. The whole result is kept, because tests
    // also read the length and header of rejected files.
    loaded = LoadUpdateFile(path, device, env_.shell, env_.shell);
    return loaded.accepted ? 1 : 0;
  }

  std::string Write(const std::string& name, const Bytes& content) { return rig_.Write(name, content); }

  // The boxes' texts; every box the file check shows is an error box.
  std::vector<std::string> BoxTexts() const {
    for (const auto& box : env_.shell.boxes) {
      // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
      // returns a value.
      EXPECT_EQ(box.kind, kBoxError);
    }
    return env_.shell.BoxTexts();
  }

  ControllerRig rig_;
  // Refers into rig_, so it has to be declared after it.
  LinkTestEnvironment& env_ = rig_.env;
  DeviceInfo device;  // the controller the file is checked against
  UpdateFileLoad loaded;
};

TEST_F(LoadUpdateFileTest, AcceptsFilesFromAOneByteImageToTheLargestSize) {
  // Less the 10 bytes of header and checksum, these are images of 1, 1024 and 8182 bytes.
  for (const std::size_t size : {std::size_t{11}, std::size_t{1034}, std::size_t{8192}}) {
    SCOPED_TRACE(size);
    loaded = {};
    env_.shell.log.clear();
    const Bytes file = MakeUpdateFile(0, 1234, size - 10, 0x31, 0x42);
    ASSERT_EQ(file.size(), size);

    ASSERT_EQ(Load(Write("fw.LDR", file)), 1);

    const UpdateState& state = loaded.file;
    EXPECT_EQ(state.UpdateFileLength, static_cast<std::int32_t>(size));
    // The buffer holds the file as it is on disk, header and checksum included, with zeros from
    // there to its end.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), state.UpdateFileBuffer.begin()));
    EXPECT_TRUE(std::all_of(state.UpdateFileBuffer.begin() + static_cast<std::ptrdiff_t>(size),
                            state.UpdateFileBuffer.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(state.Header.serialNumber, 0u);
    EXPECT_EQ(state.Header.applicationVersion, 1234);
    EXPECT_EQ(state.Header.deviceCode, 0x31);
    EXPECT_EQ(state.Header.deviceType, 0x42);
    EXPECT_THAT(env_.shell.log, ::testing::ElementsAre("******************* Update *******************",
                                                       "The update file           \"fw.LDR\"",
                                                       "Application version       12.34"));
    EXPECT_TRUE(env_.shell.boxes.empty());
  }
}

TEST_F(LoadUpdateFileTest, ReadsTheHeaderLowByteFirst) {
  // The device takes the file's serial number, or the load would be rejected. The bytes of each
  // number differ, so a wrong byte order shows.
  device.SetSerialNumber(0xA1B2C3D4);
  ASSERT_EQ(Load(Write("fw.LDR", MakeUpdateFile(0xA1B2C3D4, 0x0201, 4, 0xFE, 0x80))), 1);
  EXPECT_EQ(loaded.file.Header.serialNumber, 0xA1B2C3D4u);
  EXPECT_EQ(loaded.file.Header.applicationVersion, 0x0201);
  EXPECT_EQ(loaded.file.Header.deviceCode, 0xFE);
  EXPECT_EQ(loaded.file.Header.deviceType, 0x80);
}

TEST_F(LoadUpdateFileTest, ShowsTheVersionWithTwoDecimals) {
  // The version counts hundredths: 1234 is 12.34, and 5 needs a padding zero to become 0.05
  // instead of 0.5.
  const struct {
    std::uint16_t version;
    const char* line;
  } cases[] = {{5, "Application version       0.05"},
               {1234, "Application version       12.34"},
               {65535, "Application version       655.35"},
               {100, "Application version       1.00"}};
  for (const auto& c : cases) {
    env_.shell.log.clear();
    ASSERT_EQ(Load(Write("v.LDR", MakeUpdateFile(0, c.version, 3))), 1);
    ASSERT_EQ(env_.shell.log.size(), 3u);
    EXPECT_EQ(env_.shell.log[2], c.line);
  }
}

TEST_F(LoadUpdateFileTest, LogsInRussian) {
  SetLanguageIndex(0);
  ASSERT_EQ(Load(Write("прошивка.LDR", MakeUpdateFile(0, 123, 3))), 1);
  EXPECT_THAT(env_.shell.log,
              ::testing::ElementsAre("**************** Обновление ****************",
                                     "Файл обновления   \"прошивка.LDR\"", "Версия приложения 1.23"));
}

TEST_F(LoadUpdateFileTest, AcceptsSerialZeroOrTheControllersOwn) {
  // A file with serial 0 fits any of these controllers. For controller serial 0 both files carry
  // the same number.
  for (const std::uint32_t controllerSerial : {0u, 1u, kControllerSerial, 4294967295u}) {
    device.SetSerialNumber(controllerSerial);
    EXPECT_EQ(Load(Write("any.LDR", MakeUpdateFile(0, 100, 8))), 1) << controllerSerial;
    EXPECT_EQ(Load(Write("own.LDR", MakeUpdateFile(controllerSerial, 100, 8))), 1) << controllerSerial;
  }
  EXPECT_TRUE(env_.shell.boxes.empty());
}

TEST_F(LoadUpdateFileTest, RejectsAnotherSerialAfterLoggingTheFile) {
  const Bytes file = MakeUpdateFile(kControllerSerial + 1, 250, 8);
  EXPECT_EQ(Load(Write("other.LDR", file)), 0);
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("No update for this serial number"));
  EXPECT_THAT(env_.shell.log, ::testing::ElementsAre("******************* Update *******************",
                                                     "The update file           \"other.LDR\"",
                                                     "Application version       2.50"));
  // The header stays readable in the result although the file was turned away.
  EXPECT_EQ(loaded.file.Header.serialNumber, kControllerSerial + 1);
}

// Each rejection shows one error box naming the file without its directory, logs nothing, and returns 0.
TEST_F(LoadUpdateFileTest, RejectsBrokenFilesWithTheirMessage) {
  const Bytes good = MakeUpdateFile(0, 300, 40);

  Bytes highByteFirst = good;
  std::swap(highByteFirst[highByteFirst.size() - 2], highByteFirst[highByteFirst.size() - 1]);
  // If the two checksum bytes happened to be equal, swapping them would change nothing and the
  // case below would test nothing.
  ASSERT_NE(highByteFirst[highByteFirst.size() - 2], highByteFirst[highByteFirst.size() - 1]);

  // 8183 bytes of image and 10 more make 8193, one over the largest size.
  Bytes tooLong = MakeUpdateFile(0, 300, 8183);
  ASSERT_EQ(tooLong.size(), 8193u);

  const struct {
    const char* name;
    Bytes content;
    const char* message;
    // The file's size, which the result reports even when the file is rejected for it.
    std::int32_t length;
  } cases[] = {
      {"big.LDR", tooLong, "Error file size \"big.LDR\"", 8193},
      {"nine.LDR", Bytes(good.begin(), good.begin() + 9), "Error file size \"nine.LDR\"", 9},
      // Header and a valid checksum, but no image to write.
      {"noimage.LDR", MakeUpdateFile(0, 300, 0), "Error file size \"noimage.LDR\"", 10},
      {"empty.LDR", Bytes{}, "Error file size \"empty.LDR\"", 0},
      {"swapped.LDR", highByteFirst, "Error in file \"swapped.LDR\"", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env_.shell.boxes.clear();
    EXPECT_EQ(Load(Write(c.name, c.content)), 0);
    EXPECT_THAT(BoxTexts(), ::testing::ElementsAre(c.message));
    EXPECT_EQ(loaded.file.UpdateFileLength, c.length);
  }

  // Any header byte changed without a new checksum: the checksum covers the header.
  for (std::size_t at = 0; at < kUpdateHeaderSize; ++at) {
    SCOPED_TRACE(at);
    Bytes changed = good;
    // A CRC-16 detects every single-bit change. The expected text is the checksum's even where the
    // changed byte belongs to the serial number, so the checksum is checked first.
    changed[at] ^= 0x01;
    env_.shell.boxes.clear();
    EXPECT_EQ(Load(Write("header.LDR", changed)), 0);
    EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("Error in file \"header.LDR\""));
  }
  // The log is not cleared in this test, so this covers all the rejections above.
  EXPECT_TRUE(env_.shell.log.empty());
}

TEST_F(LoadUpdateFileTest, NamesAMissingFileWithoutItsDirectory) {
  const std::string path = (rig_.Directory() / "a" / "b" / "fw.LDR").string();
  EXPECT_EQ(Load(path), 0);
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("Error opening file \"fw.LDR\""));

  SetLanguageIndex(0);
  env_.shell.boxes.clear();
  EXPECT_EQ(Load(path), 0);
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("Ошибка открытия файла \"fw.LDR\""));
}

TEST_F(LoadUpdateFileTest, ReportsAReadThatDeliversLessThanTheLength) {
  const fs::path folder = rig_.Directory() / "folder.LDR";
  fs::create_directories(folder);
#ifdef _WIN32
  // Windows opens no directory as a file.
  EXPECT_EQ(Load(folder.string()), 0);
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("Error opening file \"folder.LDR\""));
#else
  // A directory opens and has a length, but reading it fails.
  struct stat info {};
  // The directory's length must lie within the size limits; beyond them the size message would
  // come up and the read would not be reached.
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  ASSERT_GE(info.st_size, 10) << "this file system gives directories no length to read";
  ASSERT_LE(info.st_size, 8192);
  EXPECT_EQ(Load(folder.string()), 0);
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre("Error reading file \"folder.LDR\""));
#endif
}

TEST_F(LoadUpdateFileTest, ClearsWhatAnEarlierLongerFileLeftBehind) {
  // The files are 200 and 100 bytes long, so remains of the first would show in bytes 100 to 199.
  ASSERT_EQ(Load(Write("long.LDR", MakeUpdateFile(0, 100, 190))), 1);
  const Bytes shorter = MakeUpdateFile(0, 100, 90);
  ASSERT_EQ(Load(Write("short.LDR", shorter)), 1);

  const auto& buffer = loaded.file.UpdateFileBuffer;
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 100, buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
