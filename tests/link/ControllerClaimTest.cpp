// The claim on the controller that keeps two programs of ours from talking to it at once, on the in-process
// bus, where the spec of a device says what another process does with its lock.
#include <gtest/gtest.h>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"

namespace {

LinkResult ReadInfo(SimulatedLink& sim) {
  DeviceInfo info;
  int received = 0;
  return sim.link.ReadTransfer(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received);
}

TEST(ControllerClaim, EachExchangeClaimsTheControllerAndLetsItGoAfterwards) {
  SimulatedLink sim;
  for (int exchange = 1; exchange <= 2; ++exchange) {
    ASSERT_EQ(ReadInfo(sim), LinkOk);
    EXPECT_FALSE(sim.link.DeviceClaimed());
    EXPECT_EQ(sim.transport.claimsTaken, exchange);
    EXPECT_EQ(sim.transport.claimsLetGo, exchange);
  }
  EXPECT_EQ(sim.transport.unclaimedReports, 0);
}

// Another process holding the controller: nothing goes out, whatever the command, and the result says why.
TEST(ControllerClaim, AControllerHeldElsewhereGetsNoReportAndAnswersInUse) {
  SimulatedLink sim;
  sim.transport.Device(0).claimedElsewhere = true;
  EXPECT_EQ(ReadInfo(sim), LinkInUse);
  std::uint8_t block[4] = {1, 2, 3, 4};
  EXPECT_EQ(sim.link.WriteCommand(CommandWriteImage, 0, block, sizeof block), LinkInUse);
  EXPECT_EQ(sim.link.WriteBlocks(CommandWriteImage, 0, block, sizeof block, 2, sim.Progress()), LinkInUse);
  EXPECT_TRUE(sim.controller.ReceivedReports().empty());
  // The handle stays open: the controller is there, only busy.
  EXPECT_TRUE(sim.link.DeviceHandleHeld());

  sim.transport.Device(0).claimedElsewhere = false;
  EXPECT_EQ(ReadInfo(sim), LinkOk);
}

// Another program's single exchange ends within a moment: it is waited out. One that goes on is not; once
// one is seen going on, the next exchange does not wait again.
TEST(ControllerClaim, AMomentaryHolderIsWaitedOutALongerOneIsNot) {
  SimulatedLink sim;
  sim.transport.Device(0).claimRefusals = 3;
  EXPECT_EQ(ReadInfo(sim), LinkOk);
  EXPECT_EQ(sim.transport.Device(0).claimRefusals, 0);
  const std::size_t received = sim.controller.ReceivedReports().size();

  // Far more refusals than fit into the wait (each retry comes 2 ms after the last at the soonest).
  sim.transport.Device(0).claimRefusals = 1000;
  EXPECT_EQ(ReadInfo(sim), LinkInUse);
  const int left = sim.transport.Device(0).claimRefusals;
  EXPECT_EQ(ReadInfo(sim), LinkInUse);
  EXPECT_EQ(sim.transport.Device(0).claimRefusals, left - 1);
  EXPECT_EQ(sim.controller.ReceivedReports().size(), received);
}

TEST(ControllerClaim, AHoldKeepsTheClaimFromOneExchangeToTheNextUntilTheLastHoldEnds) {
  SimulatedLink sim;
  {
    const ControllerHold outer(sim.link);
    {
      const ControllerHold inner(sim.link);
      for (int exchange = 0; exchange < 3; ++exchange) {
        ASSERT_EQ(ReadInfo(sim), LinkOk);
        EXPECT_TRUE(sim.link.DeviceClaimed());
      }
    }
    EXPECT_TRUE(sim.link.DeviceClaimed());
    EXPECT_EQ(sim.transport.claimsLetGo, 0);
  }
  EXPECT_FALSE(sim.link.DeviceClaimed());
  EXPECT_EQ(sim.transport.claimsTaken, 1);
  EXPECT_EQ(sim.transport.claimsLetGo, 1);
  EXPECT_EQ(sim.transport.unclaimedReports, 0);
}

// After a restart the controller is a new device whose lock starts free; another program polling it may take
// it first for an exchange. A hold that had the claim waits that out and takes it again.
TEST(ControllerClaim, AHoldTakesTheClaimAgainAfterTheControllerCameBack) {
  SimulatedLink sim;
  const ControllerHold hold(sim.link);
  ASSERT_EQ(sim.link.ClaimController(), LinkOk);
  sim.controller.Unplug();
  EXPECT_NE(ReadInfo(sim), LinkOk);
  EXPECT_FALSE(sim.link.DeviceClaimed());
  sim.controller.Plug();
  // About twice the wait of an exchange outside a hold.
  sim.transport.Device(0).claimRefusals = 50;
  EXPECT_EQ(ReadInfo(sim), LinkOk);
  EXPECT_TRUE(sim.link.DeviceClaimed());
  EXPECT_EQ(sim.transport.claimsTaken, 2);
  EXPECT_EQ(sim.transport.unclaimedReports, 0);
}

TEST(ControllerClaim, ClaimingTheControllerOpensItOrSaysWhyNot) {
  SimulatedLink sim;
  sim.controller.Unplug();
  EXPECT_EQ(sim.link.ClaimController(), LinkDisconnected);
  sim.controller.Plug();
  sim.transport.Device(0).claimedElsewhere = true;
  EXPECT_EQ(sim.link.ClaimController(), LinkInUse);
  sim.transport.Device(0).claimedElsewhere = false;
  EXPECT_EQ(sim.link.ClaimController(), LinkOk);
  EXPECT_TRUE(sim.link.DeviceClaimed());
  // A claim outside a hold is the caller's to let go.
  sim.link.ReleaseDeviceClaim();
  EXPECT_FALSE(sim.link.DeviceClaimed());
}

}  // namespace
