// The link with a hotplug watch: it looks at the bus only after the watch reported a change (or after it let
// go of a handle), one open per attempt; what the monitor shows stays as without a watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "FakeHotplugWatch.h"
#include "lang/Language.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

namespace {

ControllerConfig LoaderConfig() {
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  config.serialNumber = 123456;
  return config;
}

// A rig whose link looks at the bus on every poll, or only when its fake watch says so.
struct HotplugRig {
  explicit HotplugRig(bool watched) {
    rig.env.runPollTimer = false;
    if (watched) {
      rig.link.SetHotplugWatch(&watch);
    }
  }

  // What the bus would tell udev's monitor, and the monitor the program.
  void Changed() { watch.Announce(); }

  FakeHotplugWatch watch;
  ControllerRig rig;
};

TEST(HotplugScan, TheBusIsLookedAtOnlyAfterAChangeOrALostHandle) {
  HotplugRig hotplug(true);
  ControllerRig& rig = hotplug.rig;
  EmulatedController& controller = rig.Add(LoaderConfig(), {"/dev/hidraw0"});
  controller.Unplug();

  // The first poll looks; the others believe it until the watch speaks.
  for (int poll = 0; poll < 5; ++poll) {
    EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  }
  EXPECT_EQ(rig.transport.enumerateCalls, 1);

  // Plugged in without a word from the watch: not looked for (the watch always speaks on a real system).
  controller.Plug();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  EXPECT_EQ(rig.transport.enumerateCalls, 1);

  hotplug.Changed();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  EXPECT_TRUE(rig.monitor.DeviceConnected());
  const int afterConnect = rig.transport.enumerateCalls;
  EXPECT_EQ(afterConnect, 2);

  // While the handle is held, polls talk to the controller and never look at the bus.
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  }
  EXPECT_EQ(rig.transport.enumerateCalls, afterConnect);

  // Gone before the watch says so: the failed exchange drops the handle, and the link looks again at once.
  controller.Unplug();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  EXPECT_FALSE(rig.monitor.DeviceConnected());
  const int afterLoss = rig.transport.enumerateCalls;
  EXPECT_GT(afterLoss, afterConnect);
  hotplug.Changed();
  EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(rig.monitor.PollDevice(), LinkDisconnected);
  }
  EXPECT_EQ(rig.transport.enumerateCalls, afterLoss + 1);
}

// A device that did not give its strings may do so next time without any change on the bus: looked at again.
TEST(HotplugScan, AControllerThatFailedItsStringsIsLookedAtAgainWithoutAChange) {
  HotplugRig hotplug(true);
  ControllerRig& rig = hotplug.rig;
  rig.Add(LoaderConfig(), {"/dev/hidraw0"});
  rig.transport.Device(0).productFails = true;
  EXPECT_NE(rig.monitor.PollDevice(), LinkOk);
  const int looks = rig.transport.enumerateCalls;
  rig.transport.Device(0).productFails = false;
  EXPECT_EQ(rig.monitor.PollDevice(), LinkOk);
  EXPECT_GT(rig.transport.enumerateCalls, looks);
}

struct OpenCount {
  const char* name;
  bool watched;
  int opensInThreePolls;
};

void PrintTo(const OpenCount& count, std::ostream* out) {
  *out << count.name;
}

class DeniedNodeOpens : public testing::TestWithParam<OpenCount> {};

// A node this user may not open: each attempt opens it once, and its errno says why. Without a watch each
// poll's two attempts open it once each; with one, only the first look does.
TEST_P(DeniedNodeOpens, OnceForEachLook) {
  HotplugRig hotplug(GetParam().watched);
  ControllerRig& rig = hotplug.rig;
  rig.Add(LoaderConfig(), {"/dev/hidraw0"});
  rig.transport.Device(0).openDenied = true;
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(rig.monitor.PollDevice(), LinkNoPermission);
  }
  EXPECT_EQ(rig.transport.openCalls, GetParam().opensInThreePolls);
  EXPECT_EQ(rig.transport.OpenHandleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Polls, DeniedNodeOpens,
                         testing::Values(OpenCount{"Polled", false, 6}, OpenCount{"Watched", true, 1}),
                         [](const testing::TestParamInfo<OpenCount>& param) { return param.param.name; });

// What the window shows over a run of plugs, unplugs, a refused node and its rule installed.
struct Shown {
  std::vector<std::string> status;
  std::vector<std::string> log;
  bool buttons = false;
  int looks = 0;
};

Shown RunScenario(bool watched) {
  HotplugRig hotplug(watched);
  ControllerRig& rig = hotplug.rig;
  SetLanguageIndex(1);
  EmulatedController& controller = rig.Add(LoaderConfig(), {"/dev/hidraw0"});
  controller.Unplug();
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { controller.Plug(); },
      [&] { controller.Unplug(); },
      [&] {
        rig.transport.Device(0).openDenied = true;
        controller.Plug();
      },
      // Installing the rule retriggers udev: a change event for the node.
      [&] { rig.transport.Device(0).openDenied = false; },
      [&] { controller.Unplug(); },
  };
  for (const auto& step : steps) {
    step();
    hotplug.Changed();
    for (int poll = 0; poll < 4; ++poll) {
      rig.monitor.PollDevice();
    }
  }
  return {rig.env.shell.statusHistory, rig.env.shell.allLogLines, rig.env.shell.buttonsEnabled,
          rig.transport.enumerateCalls};
}

TEST(HotplugScan, TheMonitorShowsTheSameWithAWatchAsWithout) {
  const Shown polled = RunScenario(false);
  const Shown watched = RunScenario(true);
  EXPECT_EQ(watched.status, polled.status);
  EXPECT_EQ(watched.log, polled.log);
  EXPECT_EQ(watched.buttons, polled.buttons);
  // The scenario shows something of each kind: connected with dots, gone, refused, connected again.
  EXPECT_NE(std::find(polled.log.begin(), polled.log.end(), "******** Controller is disconnected **********"),
            polled.log.end());
  EXPECT_NE(
      std::find(polled.status.begin(), polled.status.end(), "Controller \"QOR-NOVRA-BOOT\" is connected..."),
      polled.status.end());
  EXPECT_LT(watched.looks * 3, polled.looks);
}

struct ReturnWait {
  const char* name;
  bool watched;
  bool eventLost = false;
};

void PrintTo(const ReturnWait& wait, std::ostream* out) {
  *out << wait.name;
}

class AwaitedReturn : public testing::TestWithParam<ReturnWait> {};

// After a command the poll holds off for ten ticks (2 s); a controller that comes back sooner is seen when
// the hold-off ends, or, with a watch, as soon as its event arrives; an event lost costs at most the
// interval at which the wait looks at the bus anyway.
TEST_P(AwaitedReturn, IsSeenWhenTheWatchSaysSoOrAfterTheHoldOff) {
  HotplugRig hotplug(GetParam().watched);
  ControllerRig& rig = hotplug.rig;
  rig.env.runPollTimer = true;
  EmulatedController& controller = rig.Add(LoaderConfig(), {"/dev/hidraw0"});
  rig.monitor.SetPollTimerEnabled(true);
  ASSERT_EQ(rig.monitor.PollDevice(), LinkOk);
  controller.Unplug();
  rig.link.PollHoldOff = 10;

  const std::uint32_t start = rig.env.clock.now;
  constexpr std::uint32_t kBackAfterMs = 500;
  std::uint32_t pluggedAt = 0;
  rig.env.onEvents = [&](bool) {
    if (pluggedAt == 0 && rig.env.clock.now - start >= kBackAfterMs) {
      controller.Plug();
      if (!GetParam().eventLost) {
        hotplug.Changed();
      }
      pluggedAt = rig.env.clock.now;
    }
  };
  ASSERT_TRUE(rig.monitor.AwaitReturn(50, 100));
  const std::uint32_t seenAfter = rig.env.clock.now - pluggedAt;
  if (GetParam().eventLost) {
    EXPECT_LE(seenAfter, kBusLookIntervalMs);
  } else if (GetParam().watched) {
    EXPECT_LT(seenAfter, kPollIntervalMs);
  } else {
    EXPECT_GE(rig.env.clock.now - start, 10 * kPollIntervalMs);
  }
  EXPECT_EQ(rig.env.shell.log.front(), "********** Контроллер подключен *********");
}

INSTANTIATE_TEST_SUITE_P(Waits, AwaitedReturn,
                         testing::Values(ReturnWait{"Polled", false}, ReturnWait{"Watched", true},
                                         ReturnWait{"WatchedWithTheEventLost", true, true}),
                         [](const testing::TestParamInfo<ReturnWait>& param) { return param.param.name; });

}  // namespace
