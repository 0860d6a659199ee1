// The claim on the controller that keeps two programs of ours from talking to it at once, on the in-process
// bus, where the spec of a device says what another process does with its lock.
#include <gtest/gtest.h>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"

namespace {

LinkResult ReadInfo() {
  DeviceInfo info;
  int received = 0;
  return ReadTransfer(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received);
}

TEST(ControllerClaim, EachExchangeClaimsTheControllerAndLetsItGoAfterwards) {
  SimulatedLink link;
  for (int exchange = 1; exchange <= 2; ++exchange) {
    ASSERT_EQ(ReadInfo(), LinkOk);
    EXPECT_FALSE(DeviceClaimed());
    EXPECT_EQ(link.transport.claimsTaken, exchange);
    EXPECT_EQ(link.transport.claimsLetGo, exchange);
  }
  EXPECT_EQ(link.transport.unclaimedReports, 0);
}

// Another process holding the controller: nothing goes out, whatever the command, and the result says why.
TEST(ControllerClaim, AControllerHeldElsewhereGetsNoReportAndAnswersInUse) {
  SimulatedLink link;
  link.transport.Device(0).claimedElsewhere = true;
  EXPECT_EQ(ReadInfo(), LinkInUse);
  std::uint8_t block[4] = {1, 2, 3, 4};
  EXPECT_EQ(WriteCommand(CommandWriteImage, 0, block, sizeof block), LinkInUse);
  EXPECT_EQ(WriteBlocks(CommandWriteImage, 0, block, sizeof block, 2), LinkInUse);
  EXPECT_TRUE(link.controller.ReceivedReports().empty());
  // The handle stays open: the controller is there, only busy.
  EXPECT_TRUE(DeviceHandleHeld());

  link.transport.Device(0).claimedElsewhere = false;
  EXPECT_EQ(ReadInfo(), LinkOk);
}

// Another program's single exchange ends within a moment: it is waited out. One that goes on is not; once
// one is seen going on, the next exchange does not wait again.
TEST(ControllerClaim, AMomentaryHolderIsWaitedOutALongerOneIsNot) {
  SimulatedLink link;
  link.transport.Device(0).claimRefusals = 3;
  EXPECT_EQ(ReadInfo(), LinkOk);
  EXPECT_EQ(link.transport.Device(0).claimRefusals, 0);
  const std::size_t received = link.controller.ReceivedReports().size();

  // Far more refusals than fit into the wait (each retry comes 2 ms after the last at the soonest).
  link.transport.Device(0).claimRefusals = 1000;
  EXPECT_EQ(ReadInfo(), LinkInUse);
  const int left = link.transport.Device(0).claimRefusals;
  EXPECT_EQ(ReadInfo(), LinkInUse);
  EXPECT_EQ(link.transport.Device(0).claimRefusals, left - 1);
  EXPECT_EQ(link.controller.ReceivedReports().size(), received);
}

TEST(ControllerClaim, AHoldKeepsTheClaimFromOneExchangeToTheNextUntilTheLastHoldEnds) {
  SimulatedLink link;
  {
    const ControllerHold outer;
    {
      const ControllerHold inner;
      for (int exchange = 0; exchange < 3; ++exchange) {
        ASSERT_EQ(ReadInfo(), LinkOk);
        EXPECT_TRUE(DeviceClaimed());
      }
    }
    EXPECT_TRUE(DeviceClaimed());
    EXPECT_EQ(link.transport.claimsLetGo, 0);
  }
  EXPECT_FALSE(DeviceClaimed());
  EXPECT_EQ(link.transport.claimsTaken, 1);
  EXPECT_EQ(link.transport.claimsLetGo, 1);
  EXPECT_EQ(link.transport.unclaimedReports, 0);
}

// After a restart the controller is a new device whose lock starts free; another program polling it may take
// it first for an exchange. A hold that had the claim waits that out and takes it again.
TEST(ControllerClaim, AHoldTakesTheClaimAgainAfterTheControllerCameBack) {
  SimulatedLink link;
  const ControllerHold hold;
  ASSERT_EQ(ClaimController(), LinkOk);
  link.controller.Unplug();
  EXPECT_NE(ReadInfo(), LinkOk);
  EXPECT_FALSE(DeviceClaimed());
  link.controller.Plug();
  // About twice the wait of an exchange outside a hold.
  link.transport.Device(0).claimRefusals = 50;
  EXPECT_EQ(ReadInfo(), LinkOk);
  EXPECT_TRUE(DeviceClaimed());
  EXPECT_EQ(link.transport.claimsTaken, 2);
  EXPECT_EQ(link.transport.unclaimedReports, 0);
}

TEST(ControllerClaim, ClaimingTheControllerOpensItOrSaysWhyNot) {
  SimulatedLink link;
  link.controller.Unplug();
  EXPECT_EQ(ClaimController(), LinkDisconnected);
  link.controller.Plug();
  link.transport.Device(0).claimedElsewhere = true;
  EXPECT_EQ(ClaimController(), LinkInUse);
  link.transport.Device(0).claimedElsewhere = false;
  EXPECT_EQ(ClaimController(), LinkOk);
  EXPECT_TRUE(DeviceClaimed());
  // A claim outside a hold is the caller's to let go.
  ReleaseDeviceClaim();
  EXPECT_FALSE(DeviceClaimed());
}

}  // namespace
