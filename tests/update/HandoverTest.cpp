#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::size_t kImageLength = 256;
constexpr std::size_t kTransferBlocks = kImageLength / 32 + 1;

// A controller that calls itself by the application's name but takes the image like its loader: it
// acknowledges the first block and is updated directly.
ControllerConfig AcknowledgingApplication() {
  ControllerConfig config = Loader(100);
  config.loaderName = std::string(kApplicationFirmwareName);
  return config;
}

struct HandoverCase {
  const char* name;
  ControllerConfig config;
};

void PrintTo(const HandoverCase& c, std::ostream* out) {
  *out << c.name;
}

// Every way of handing over ends in a complete update on the first attempt. Updates a 256-byte image through
// the hand-over, checks what every way has in common and keeps the time it took.
class Handover : public ::testing::TestWithParam<HandoverCase> {
 protected:
  void UpdateThroughTheHandover() {
    rig.Connect();
    const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(123, kImageLength);
    rig.Choose(rig.Write("fw.LDR", file));
    clearsBefore = rig.env.shell.logClears;
    const std::uint32_t start = rig.env.clock.now;

    EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

    elapsed = rig.env.clock.now - start;
    EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
    EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
    EXPECT_EQ(rig.env.shell.notices.size(), 1u);
    const std::vector<CommandPacket> writes = rig.ImageWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(PacketOffset(writes[0]), 0);
    EXPECT_EQ(writes[0][kPacketLength], 32);
    // The first block goes twice: alone for the hand-over, then again at the head of the transfer.
    ASSERT_EQ(writes.size(), 1 + kTransferBlocks);
    EXPECT_EQ(PacketOffset(writes[1]), 0);
    EXPECT_TRUE(std::equal(writes[0].begin() + kPacketData, writes[0].begin() + kPacketChecksum,
                           writes[1].begin() + kPacketData));
  }

  UpdateRig rig{GetParam().config};
  int clearsBefore = 0;
  std::uint32_t elapsed = 0;
};

// A controller that answers at once after the hand-over, as its loader or as an application that took the
// block itself, is written at once.
class HandoverAtOnce : public Handover {};

TEST_P(HandoverAtOnce, HandsTheApplicationOverToItsLoaderWithoutWaiting) {
  ASSERT_NO_FATAL_FAILURE(UpdateThroughTheHandover());
  // Only the update's own clearing of the log: no reconnection, and no time spent waiting for one.
  EXPECT_LT(elapsed, 2000u);
  EXPECT_EQ(rig.env.shell.logClears, clearsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, HandoverAtOnce,
    ::testing::Values(HandoverCase{"AcknowledgedByAnApplicationThatTakesTheImage",
                                   AcknowledgingApplication()},
                      HandoverCase{"AcknowledgedAndBackAtOnce", Application(HandoverStyle::Acknowledge, 0)},
                      HandoverCase{"DroppedAndBackAtOnce", Application(HandoverStyle::Drop, 0)}),
    ::testing::PrintToStringParamName());

// A hand-over that is not acknowledged (refused, or dropped without an answer), and an acknowledged one whose
// controller then restarts, wait for the monitor to see the loader before the transfer begins.
class HandoverRestart : public Handover {};

TEST_P(HandoverRestart, HandsTheApplicationOverToItsLoaderOnceItIsBack) {
  ASSERT_NO_FATAL_FAILURE(UpdateThroughTheHandover());
  // The monitor announced the controller anew, now running its loader, before the transfer began.
  EXPECT_GE(elapsed, GetParam().config.restartAwayMs);
  const RecordingShell& shell = rig.env.shell;
  EXPECT_EQ(shell.logClears, clearsBefore + 2);
  ASSERT_GE(shell.log.size(), 2u);
  EXPECT_EQ(shell.log[0], "******** Controller is connected *************");
  EXPECT_EQ(shell.log[1], "Controller          \"QOR-NOVRA-BOOT\"");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, HandoverRestart,
    ::testing::Values(HandoverCase{"RefusedAndBackInTheLoader", Application(HandoverStyle::Refuse, 2500)},
                      HandoverCase{"DroppedAndStillAway", Application(HandoverStyle::Drop, 2500)},
                      HandoverCase{"AcknowledgedAndRestarting",
                                   Application(HandoverStyle::Acknowledge, 2500)}),
    ::testing::PrintToStringParamName());

TEST(HandoverTimeout, GivesUpAfterFiftyWaitsWithTheRefusalsText) {
  UpdateRig rig(Application(HandoverStyle::Refuse, 600000));
  rig.Connect();
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(123, kImageLength)));
  const std::uint32_t start = rig.env.clock.now;

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::TransferFailed);

  const std::uint32_t elapsed = rig.env.clock.now - start;
  EXPECT_GE(elapsed, 5000u);
  EXPECT_LT(elapsed, 5300u);
  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ElementsAre("Failed to update the firmware\nFailed result\n"
                          "The controller with serial number 100200 did not come back"));
  EXPECT_EQ(rig.ImageWrites().size(), 1u);
  EXPECT_EQ(rig.env.shell.gaugeTotal, static_cast<int>(kImageLength));
  EXPECT_THAT(rig.env.shell.notices, IsEmpty());
}

struct LastLookCase {
  int wait;  // the wait after which the controller counts as connected again
  std::size_t imageWrites;
};

void PrintTo(const LastLookCase& c, std::ostream* out) {
  *out << "Wait" << c.wait;
}

class HandoverLastLook : public ::testing::TestWithParam<LastLookCase> {};

// The flag is looked at after the waits 1 to 49 only. Here the test sets it in place of the monitor (whose
// timer is off), at the end of a chosen wait. The application refused without leaving, so once it is seen
// again it is handed over a second time; that one restarts it for good, and the update ends with the text of
// the refusal.
TEST_P(HandoverLastLook, LooksForTheControllerAfterTheWaitsOneToFortyNine) {
  const LastLookCase& c = GetParam();
  UpdateRig rig(Application(HandoverStyle::Refuse, 600000));
  rig.Connect();
  rig.controller.InjectImageWriteFault({1, ReportFault::StatusResultError, 0});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(123, kImageLength)));
  rig.env.runPollTimer = false;
  const int passesBefore = rig.env.eventPasses;
  // Each 100 ms wait ends with one pass of the event loop; nothing else in the update runs one before them.
  rig.env.onEvents = [&](bool) {
    if (rig.env.eventPasses - passesBefore == c.wait) {
      rig.monitor.SetDeviceConnected(true);
    }
  };

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ElementsAre("Failed to update the firmware\nFailed result\n"
                          "The controller with serial number 100200 did not come back"));
  EXPECT_EQ(rig.ImageWrites().size(), c.imageWrites);
}

INSTANTIATE_TEST_SUITE_P(Waits, HandoverLastLook,
                         ::testing::Values(LastLookCase{1, 2}, LastLookCase{49, 2}, LastLookCase{50, 1}),
                         ::testing::PrintToStringParamName());

}  // namespace
