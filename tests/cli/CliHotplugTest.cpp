// velt4on-cli with a hotplug watch: a confirmed update through the controller's restarts looks at the bus
// only when the watch reports a change, says the same as without one, and confirms the new version as soon
// as the controller's return is announced.
#include <cstdint>
#include <ostream>

#include "CliRig.h"
#include "FakeHotplugWatch.h"
#include "cli/ExitCodes.h"
#include "link/DeviceMonitor.h"

namespace {

struct UpdateRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  int looks = 0;                     // enumerations of the bus
  std::uint32_t confirmedAfter = 0;  // ms from the controller's last return to the end of the command
};

// A confirmed update of a controller that restarts into its loader and back. With `watched`, the console
// carries a fake watch that hears the bus change as udev would: at the next wait after it changed; with
// `eventsLost` too, the watch is there but every event is lost.
UpdateRun ConfirmedUpdate(bool watched, std::uint32_t restartMs = ControllerConfig{}.restartAwayMs,
                          bool eventsLost = false) {
  CliRig rig;
  FakeHotplugWatch watch;
  ControllerConfig config;
  config.restartAwayMs = restartMs;
  EmulatedController& controller = rig.Add(config);
  bool present = controller.IsPresent();
  std::uint32_t returnedAt = 0;
  rig.console.sleep = [&](std::uint32_t milliseconds) {
    rig.env.clock.now += milliseconds;
    if (controller.IsPresent() != present) {
      present = !present;
      returnedAt = present ? rig.env.clock.now : returnedAt;
      if (!eventsLost) {
        watch.Announce();
      }
    }
  };
  if (watched) {
    rig.console.hotplug = &watch;
  }
  UpdateRun run;
  run.exitCode = rig.Run({"update", rig.Write("new.LDR", UpdateFileBuilder::ForVersion(101, 1000))});
  run.out = rig.out;
  run.err = rig.err;
  run.looks = rig.transport.enumerateCalls;
  run.confirmedAfter = rig.env.clock.now - returnedAt;
  return run;
}

TEST(CliHotplug, AConfirmedUpdateLooksAtTheBusOnlyOnChangesAndSaysTheSame) {
  const UpdateRun polled = ConfirmedUpdate(false);
  const UpdateRun watched = ConfirmedUpdate(true);
  ASSERT_EQ(polled.exitCode, kExitDone) << polled.err;
  ASSERT_EQ(watched.exitCode, kExitDone) << watched.err;
  EXPECT_EQ(watched.out, polled.out);
  EXPECT_EQ(watched.err, polled.err);
  EXPECT_NE(watched.out.find("1.01"), std::string::npos) << watched.out;
  // Polled, every wait of the restarts looks; watched, a look follows a plug, an unplug or a lost handle, or
  // half a second of waiting without an event (which may have been lost).
  EXPECT_LT(watched.looks * 3, polled.looks * 2) << watched.looks << " against " << polled.looks;
}

// Whenever in the 250 ms between two reads the controller comes back, the announcement wakes the wait.
TEST(CliHotplug, TheNewVersionIsConfirmedWhenTheReturnIsAnnounced) {
  for (std::uint32_t restartMs = 2500; restartMs < 2750; restartMs += 50) {
    const UpdateRun watched = ConfirmedUpdate(true, restartMs);
    ASSERT_EQ(watched.exitCode, kExitDone) << watched.err;
    EXPECT_LT(watched.confirmedAfter, 20u) << "restart " << restartMs << " ms";
  }
}

// Every event lost (a full socket buffer, another program on the stream): the waits look at the bus anyway,
// and the update goes through both restarts to a confirmed end, at most a look's interval and a read's late.
TEST(CliHotplug, AnUpdateIsConfirmedWithEveryEventLost) {
  const UpdateRun deaf = ConfirmedUpdate(true, ControllerConfig{}.restartAwayMs, true);
  ASSERT_EQ(deaf.exitCode, kExitDone) << deaf.err;
  EXPECT_NE(deaf.out.find("1.01"), std::string::npos) << deaf.out;
  EXPECT_LE(deaf.confirmedAfter, kBusLookIntervalMs + 250u);
}

}  // namespace
