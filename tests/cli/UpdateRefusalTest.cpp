// Why an update file is turned away, as velt4on-cli says it: the reason's code, its text with the full path,
// and what was learnt of the file on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ControllerRig.h"
#include "cli/UpdateRefusal.h"
#include "lang/Language.h"
#include "sim/UpdateFileBuilder.h"

namespace {

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
  return text;
}

struct FileCase {
  const char* name;
  // Makes the file in the folder and returns its path, and the text expected after "PATH: ".
  std::function<std::string(ControllerRig& rig, std::string& expected)> make;
  Refusal refusal;
  std::optional<std::int64_t> size;
  bool headerRead;
};

void PrintTo(const FileCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliFileRefusal : public ::testing::TestWithParam<FileCase> {};

TEST_P(CliFileRefusal, NamesTheReasonWithTheFullPath) {
  ControllerRig rig;
  SetLanguageIndex(1);
  std::string expected;
  const std::string path = GetParam().make(rig, expected);
  const UpdateFileFacts facts = ExamineUpdateFile(path);
  EXPECT_EQ(facts.refusal, GetParam().refusal);
  EXPECT_EQ(facts.fullPath, std::filesystem::path(path).lexically_normal().string());
  EXPECT_EQ(facts.size, GetParam().size);
  EXPECT_EQ(facts.header.has_value(), GetParam().headerRead);
  if (GetParam().refusal != Refusal::None) {
    EXPECT_EQ(FileRefusalText(facts), facts.fullPath + ": " + expected);
  }
}

std::string WriteBytes(ControllerRig& rig, const char* name, std::size_t size) {
  return rig.Write(name, std::vector<std::uint8_t>(size, 0x5A));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliFileRefusal,
    ::testing::Values(FileCase{"Missing",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "no such file";
                                 return (rig.Directory() / "missing.LDR").string();
                               },
                               Refusal::Missing, std::nullopt, false},
                      FileCase{"InAMissingFolder",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "no such file";
                                 return (rig.Directory() / "nowhere" / "fw.LDR").string();
                               },
                               Refusal::Missing, std::nullopt, false},
                      FileCase{"Directory",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "is a directory";
                                 return rig.Directory().string();
                               },
                               Refusal::Directory, std::nullopt, false},
                      FileCase{"Empty",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 0 is below the minimum of 11 bytes";
                                 return WriteBytes(rig, "empty.LDR", 0);
                               },
                               Refusal::TooSmall, 0, false},
                      FileCase{"HeaderAndChecksumOnly",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 10 is below the minimum of 11 bytes";
                                 return WriteBytes(rig, "ten.LDR", 10);
                               },
                               Refusal::TooSmall, 10, false},
                      FileCase{"OneByteTooLarge",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 8193 is above the maximum of 8192 bytes";
                                 return WriteBytes(rig, "large.LDR", 8193);
                               },
                               Refusal::TooLarge, 8193, false},
                      FileCase{"ChecksumMismatch",
                               [](ControllerRig& rig, std::string& expected) {
                                 UpdateFileBuilder file = UpdateFileBuilder::ForVersion(101, 100);
                                 file.breakChecksum = true;
                                 const std::vector<std::uint8_t> bytes = file.Build();
                                 const auto stored =
                                     static_cast<std::uint16_t>(bytes[bytes.size() - 2] | bytes.back() << 8);
                                 expected = "checksum mismatch: file says " + Hex(stored) +
                                            ", contents give " +
                                            Hex(ReferenceCrc16Xmodem(bytes.data(), bytes.size() - 2));
                                 return rig.Write("broken.LDR", file);
                               },
                               Refusal::Checksum, 110, true},
                      FileCase{"PathWithDotDot",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected =
                                     "checksum mismatch: file says 0x0000, contents give " +
                                     Hex(ReferenceCrc16Xmodem(std::vector<std::uint8_t>(9, 0x5A).data(), 9));
                                 std::filesystem::create_directory(rig.Directory() / "sub");
                                 std::vector<std::uint8_t> bytes(9, 0x5A);
                                 bytes.push_back(0);
                                 bytes.push_back(0);
                                 rig.Write("eleven.LDR", bytes);
                                 return (rig.Directory() / "sub" / ".." / "eleven.LDR").string();
                               },
                               Refusal::Checksum, 11, true},
                      FileCase{"Accepted",
                               [](ControllerRig& rig, std::string&) {
                                 return rig.Write("good.LDR", UpdateFileBuilder::ForVersion(101, 8182));
                               },
                               Refusal::None, 8192, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliFileRefusalText, InRussianToo) {
  ControllerRig rig;
  const std::string path = rig.Write("empty.LDR", std::vector<std::uint8_t>{});
  SetLanguageIndex(0);
  EXPECT_EQ(FileRefusalText(ExamineUpdateFile(path)),
            path + ": размер 0 меньше наименьшего допустимого, 11 байт");
  EXPECT_EQ(DeclineText(Refusal::OlderVersion, 99, 100),
            "отказ: версия файла 0.99 старее, чем у контроллера (1.00)");
  SetLanguageIndex(1);
}

TEST(CliFileRefusalText, AnUnreadableFileSaysWhatTheSystemSaid) {
  SetLanguageIndex(1);
  UpdateFileFacts facts;
  facts.fullPath = "/srv/fw/main.LDR";
  facts.refusal = Refusal::Unreadable;
  facts.systemError = EACCES;
  EXPECT_EQ(FileRefusalText(facts), "/srv/fw/main.LDR: permission denied");
  facts.systemError = EIO;
  EXPECT_EQ(FileRefusalText(facts), std::string("/srv/fw/main.LDR: cannot be opened: ") + std::strerror(EIO));
}

TEST(CliFileRefusalText, AFileThisUserMayNotReadIsUnreadable) {
  ControllerRig rig;
  const std::string path = rig.Write("locked.LDR", UpdateFileBuilder::ForVersion(101, 100));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const UpdateFileFacts facts = ExamineUpdateFile(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  if (facts.refusal == Refusal::None) {
    GTEST_SKIP() << "this user reads files without permission (root)";
  }
  SetLanguageIndex(1);
  EXPECT_EQ(facts.refusal, Refusal::Unreadable);
  EXPECT_EQ(FileRefusalText(facts), path + ": permission denied");
}

}  // namespace
