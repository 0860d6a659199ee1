/*
 * Runs the whole update procedure against an emulated controller and checks what reaches its flash
 * and what the user is shown. A test builds an UpdateRig, lets it connect, queues a file and a box
 * answer where needed, and then calls RunUpdate, which takes the queued file. Afterwards it
 * compares the outcome with the image writes, the flash content and the recorded boxes, gauge, log
 * and notices. The parameterized suites cover block splitting, version questions, device identity
 * and unplugging; each case gets its own rig, so no flash or queue carries over between cases.
 */
#include "update/UpdateProcedure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "UpdateRig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kProgressText = "Firmware update";

// One image size with the number of 32-byte blocks it takes and the length of the last one. Both
// count the 32 bytes sent behind the image, two of checksum and 30 of zeros.
struct TransferCase {
  std::size_t imageLength;
  std::size_t blocks;
  std::size_t lastBlock;
};

class UpdateTransfer : public ::testing::TestWithParam<TransferCase> {};

// The image goes out in 32-byte blocks from offset 0, followed by the file's checksum and the 30 zero bytes
// behind the file; the gauge counts the image's bytes and the success notice blinks the new version.
TEST_P(UpdateTransfer, LeavesImageChecksumAndZerosInTheLoadersFlash) {
  const TransferCase& c = GetParam();
  UpdateRig rig(Loader(100));
  rig.Connect();
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(123, c.imageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  const std::vector<CommandPacket> writes = rig.ImageWrites();
  // Fatal on a mismatch, because back() below needs at least one block.
  ASSERT_EQ(writes.size(), c.blocks);
  std::vector<int> blockLengths;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(PacketOffset(writes[i]), i * 32) << "block " << i;
    blockLengths.push_back(writes[i][kPacketLength]);
  }
  EXPECT_EQ(blockLengths.back(), static_cast<int>(c.lastBlock));

  const RecordingShell& shell = rig.env.shell;
  EXPECT_EQ(shell.gaugeTotal, static_cast<int>(c.imageLength));
  // Each block moves the gauge once, by the block's own length.
  EXPECT_EQ(shell.progressSteps, blockLengths);
  EXPECT_EQ(shell.progressStatusText, kProgressText);
  ASSERT_EQ(shell.notices.size(), 1u);
  EXPECT_EQ(shell.notices[0].clearAfterMs, 3000);
  EXPECT_EQ(shell.notices[0].blinkIntervalMs, 250);
  EXPECT_EQ(shell.notices[0].text, "The device is updated to version 1.23");
}

// PrintToStringParamName builds the test names from this output, so it must be unique within the
// suite and hold only letters, digits and underscores. It stands in the namespace of TransferCase,
// where GoogleTest looks for it.
void PrintTo(const TransferCase& c, std::ostream* out) {
  *out << "Image" << c.imageLength;
}

// The sizes put the end of the data at different places in a block. For 1024 bytes, 1024 + 32 =
// 1056 fills 33 blocks exactly; for 1034, 1066 bytes fill 33 blocks and leave 10 for a 34th; for
// 8182, 8214 bytes fill 256 and leave 22.
INSTANTIATE_TEST_SUITE_P(FileSizes, UpdateTransfer,
                         ::testing::Values(TransferCase{1024, 33, 32},  // file of 1034 bytes
                                           TransferCase{1034, 34, 10},  // 1044 bytes
                                           TransferCase{1, 2, 1},       // 11 bytes: the smallest image
                                           TransferCase{8182, 257, 22}  // 8192 bytes
                                           ),
                         ::testing::PrintToStringParamName());

// A file with header and checksum only has no image: it is turned away before anything is written.
TEST(UpdateProcedure, RejectsAFileWithoutAnImage) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.Choose(rig.Write("empty.LDR", UpdateFileBuilder::ForVersion(123, 0)));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::FileRejected);

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre("Error file size \"empty.LDR\""));
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
}

// Versions 200 and 201 each exceed the one before, starting from the loader's 100, so neither run
// brings up a question.
TEST(UpdateProcedure, SendsZerosBehindAShortFileAfterALongerOne) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.Choose(rig.Write("long.LDR", UpdateFileBuilder::ForVersion(200, 2048)));
  rig.RunUpdate();
  const UpdateFileBuilder shorter = UpdateFileBuilder::ForVersion(201, 1024);
  rig.Choose(rig.Write("short.LDR", shorter));
  rig.RunUpdate();

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  const std::vector<std::uint8_t> expected = ExpectedFlash(shorter.Build());
  const std::vector<std::uint8_t> flash = rig.controller.FlashImage();
  ASSERT_GE(flash.size(), expected.size());
  // Only the start of the flash is compared. The short update covers 1024 + 32 = 1056 bytes, while
  // the first one wrote 2080, and what lies behind the short one is not part of this check.
  EXPECT_EQ(
      std::vector<std::uint8_t>(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(expected.size())),
      expected);
}

TEST(UpdateProcedure, LogsTheControllerAndThenTheFile) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(123, 64)));

  rig.RunUpdate();

  // The whole log is compared, so an extra line or another order fails too. Both versions are
  // shown in hundredths: 100 as 1.00 and 123 as 1.23.
  EXPECT_THAT(
      rig.env.shell.log,
      ElementsAre("******************* Device *******************", "Controller          \"QOR-NOVRA-BOOT\"",
                  "The serial number   100200", "Boot version        1.05", "Application version 1.00",
                  "******************* Update *******************", "The update file           \"fw.LDR\"",
                  "Application version       1.23"));
}

constexpr const char* kSameVersion =
    "Are you trying to download the same version as in the device\nContinue?";
constexpr const char* kOlderVersion =
    "Are you trying to download an older version than the device\nContinue?";

// Updates the rig's controller with a 64-byte image of the given version, answering a question with answer.
UpdateOutcome UpdateToVersion(UpdateRig& rig, std::uint16_t fileVersion, int answer) {
  rig.Connect();
  rig.env.shell.boxAnswers.push_back(answer);
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(fileVersion, 64)));
  return rig.RunUpdate();
}

void ExpectTheQuestion(const RecordingShell& shell, const char* question) {
  // A fatal failure leaves only this helper, and the calling test goes on with its own checks. It
  // still protects the access to boxes[0].
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].kind, kBoxWarning);
  EXPECT_EQ(shell.boxes[0].text, question);
}

// A version that is not newer than the controller's is installed only when the user says yes.
struct VersionCase {
  const char* name;
  // Versions are in hundredths, so 200 is 2.00. With 0 the controller stands for one that has no
  // application.
  std::uint16_t controllerVersion;
  std::uint16_t fileVersion;
  const char* question;
  int answer;
};

void PrintTo(const VersionCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateVersionDeclined : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UpdateVersionDeclined, AsksAndStopsBeforeTheGaugeAppears) {
  const VersionCase& c = GetParam();
  UpdateRig rig(Loader(c.controllerVersion));

  EXPECT_EQ(UpdateToVersion(rig, c.fileVersion, c.answer), UpdateOutcome::Declined);

  const RecordingShell& shell = rig.env.shell;
  ExpectTheQuestion(shell, c.question);
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
  // No progress text and no gauge: the question is settled before the transfer display is set up.
  EXPECT_THAT(shell.progressStatusText, IsEmpty());
  EXPECT_FALSE(shell.gaugeVisible);
  EXPECT_THAT(shell.notices, IsEmpty());
}

// Only Yes installs, so OK counts as a refusal just like No. Version 0 on both sides is treated as
// the same version and asked about, although there is no application to replace.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateVersionDeclined,
                         ::testing::Values(VersionCase{"SameNo", 200, 200, kSameVersion, kBoxAnswerNo},
                                           VersionCase{"SameOk", 200, 200, kSameVersion, kBoxAnswerOk},
                                           VersionCase{"OlderNo", 200, 199, kOlderVersion, kBoxAnswerNo},
                                           VersionCase{"NoApplicationAndVersionZero", 0, 0, kSameVersion,
                                                       kBoxAnswerNo}),
                         ::testing::PrintToStringParamName());

class UpdateVersionConfirmed : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UpdateVersionConfirmed, AsksAndInstalls) {
  const VersionCase& c = GetParam();
  UpdateRig rig(Loader(c.controllerVersion));

  EXPECT_EQ(UpdateToVersion(rig, c.fileVersion, c.answer), UpdateOutcome::Done);

  ExpectTheQuestion(rig.env.shell, c.question);
  // 64 bytes of image and 32 behind it, in blocks of 32.
  EXPECT_EQ(rig.ImageWrites().size(), 3u);
  EXPECT_EQ(rig.env.shell.notices.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateVersionConfirmed,
                         ::testing::Values(VersionCase{"SameYes", 200, 200, kSameVersion, kBoxAnswerYes},
                                           VersionCase{"OlderYes", 200, 199, kOlderVersion, kBoxAnswerYes}),
                         ::testing::PrintToStringParamName());

struct NewerCase {
  const char* name;
  std::uint16_t controllerVersion;
  std::uint16_t fileVersion;
};

void PrintTo(const NewerCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateVersionNewer : public ::testing::TestWithParam<NewerCase> {};

TEST_P(UpdateVersionNewer, InstallsWithoutAsking) {
  const NewerCase& c = GetParam();
  UpdateRig rig(Loader(c.controllerVersion));

  // No is queued on purpose: a question that should not appear would then end in Declined and fail
  // the test.
  EXPECT_EQ(UpdateToVersion(rig, c.fileVersion, kBoxAnswerNo), UpdateOutcome::Done);

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  EXPECT_EQ(rig.ImageWrites().size(), 3u);
  EXPECT_EQ(rig.env.shell.notices.size(), 1u);
}

// ComparedUnsigned sits at the sign bit: 0x8000 is 32768 and newer than 0x7FFF, but as a signed
// 16-bit number it would be negative and count as older.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateVersionNewer,
                         ::testing::Values(NewerCase{"Newer", 199, 200}, NewerCase{"NoApplicationYet", 0, 1},
                                           NewerCase{"ComparedUnsigned", 0x7FFF, 0x8000}),
                         ::testing::PrintToStringParamName());

struct MismatchCase {
  const char* name;
  std::uint8_t deviceCode;
  std::uint8_t deviceType;
  const char* message;
};

void PrintTo(const MismatchCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateDeviceCheck : public ::testing::TestWithParam<MismatchCase> {};

// The file's code and type must be the controller's (7 and 2); the mismatch is told before any question.
TEST_P(UpdateDeviceCheck, RejectsAFileForAnotherDevice) {
  const MismatchCase& c = GetParam();
  UpdateRig rig(Loader(100));
  rig.Connect();
  // Version 100 equals the controller's, so the same-version question would be due as well. The
  // single error box below shows that the identity is checked before it.
  UpdateFileBuilder file = UpdateFileBuilder::ForVersion(100, 64);
  file.deviceCode = c.deviceCode;
  file.deviceType = c.deviceType;
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::NotForDevice);

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text, c.message);
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
  EXPECT_THAT(rig.env.shell.progressStatusText, IsEmpty());
}

// With both values wrong the message is the one for the code, so the code takes precedence over
// the type.
INSTANTIATE_TEST_SUITE_P(Identity, UpdateDeviceCheck,
                         ::testing::Values(MismatchCase{"Code", 8, 2, "This update is not for this device"},
                                           MismatchCase{"Type", 7, 3,
                                                        "This update is not for this type of device"},
                                           MismatchCase{"Both", 6, 1, "This update is not for this device"}),
                         ::testing::PrintToStringParamName());

TEST(UpdateProcedure, AcceptsSerialZeroOrTheControllersAndRejectsAnother) {
  for (const std::uint32_t serial : {0u, 100200u}) {
    // A new rig for each serial keeps the first update from making the second one a same-version
    // case.
    UpdateRig rig(Loader(100));
    rig.Connect();
    UpdateFileBuilder file = UpdateFileBuilder::ForVersion(123, 64);
    file.serialNumber = serial;
    rig.Choose(rig.Write("fw.LDR", file));
    rig.RunUpdate();
    EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty()) << serial;
    EXPECT_EQ(rig.env.shell.notices.size(), 1u) << serial;
  }

  UpdateRig rig(Loader(100));
  rig.Connect();
  UpdateFileBuilder file = UpdateFileBuilder::ForVersion(123, 64);
  file.serialNumber = 100201;
  rig.Choose(rig.Write("other.LDR", file));
  rig.RunUpdate();
  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre("No update for this serial number"));
  // Guards back() against an empty log; the file alone accounts for three lines.
  ASSERT_GE(rig.env.shell.log.size(), 3u);
  // The file's lines are logged before its serial number is refused.
  EXPECT_EQ(rig.env.shell.log.back(), "Application version       1.23");
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
}

struct UnplugCase {
  const char* name;
  ReportFault fault;
  // Whole blocks found in the flash after the failure, counting from offset 0.
  std::size_t blocksStored;
};

void PrintTo(const UnplugCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateUnplugged : public ::testing::TestWithParam<UnplugCase> {};

// A controller unplugged for good in the middle of the transfer: the update waits for it in vain and stops
// with the firmware message and the text of the missing controller, without a success notice. The blocks
// written before stay written.
TEST_P(UpdateUnplugged, StopsWithTheFirmwareMessage) {
  const UnplugCase& c = GetParam();
  UpdateRig rig(Loader(100));
  rig.Connect();
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(123, 1024);
  rig.Choose(rig.Write("fw.LDR", file));
  // Report 1 of the update reads the identity; the tenth block follows nine blocks.
  const auto reportsSoFar = static_cast<std::uint32_t>(rig.controller.Traffic().sets);
  rig.controller.InjectFault(reportsSoFar + 1 + 10, c.fault);

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ElementsAre("Failed to update the firmware\nController is disconnected\n"
                          "The controller with serial number 100200 did not come back"));
  EXPECT_THAT(rig.env.shell.notices, IsEmpty());
  const std::vector<std::uint8_t> expected = ExpectedFlash(file.Build());
  const std::vector<std::uint8_t> flash = rig.controller.FlashImage();
  // The blocks before the break are full ones, so 9 of them leave 288 bytes and 10 leave 320.
  ASSERT_EQ(flash.size(), c.blocksStored * 32);
  // The range is taken from the flash, the shorter of the two: the complete update would be 1056
  // bytes.
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), expected.begin()));
}

// The two cases differ by one block: unplugged before the tenth, the flash holds nine; unplugged
// after it, the tenth is stored although the update never hears so.
INSTANTIATE_TEST_SUITE_P(Unplug, UpdateUnplugged,
                         ::testing::Values(UnplugCase{"BeforeABlock", ReportFault::UnplugBefore, 9},
                                           // Block 10 is taken but never answered.
                                           UnplugCase{"InsteadOfAnAnswer", ReportFault::UnplugAfter, 10}),
                         ::testing::PrintToStringParamName());

}  // namespace
