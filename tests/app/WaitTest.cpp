#include <QTimer>
#include <cstdint>

#include "WindowFixture.h"
#include "app/WindowLinkHooks.h"
#include "link/LinkHooks.h"

namespace {

using Waits = WindowTest;

TEST_F(Waits, PumpDelayOfZeroReturnsAtOnceWithoutHandlingEvents) {
  // A tick that stands still: the steady clock could pass a millisecond between the two reads.
  LinkHooks hooks = WindowLinkHooks();
  hooks.tickCount = [] { return 7000u; };
  const LinkHost host(hooks);
  bool handled = false;
  QObject receiver;  // takes the pending call with it when the test ends
  QTimer::singleShot(0, &receiver, [&] { handled = true; });
  EXPECT_EQ(host.PumpDelay(0), 0u);
  EXPECT_FALSE(handled);
  QTest::qWait(1);
  EXPECT_TRUE(handled);
}

TEST_F(Waits, PumpDelayHandlesEventsUntilItsTimeHasPassedWithoutSpinning) {
  // Count the blocking waits: a loop that spins instead of blocking would make thousands in 100 ms.
  LinkHooks hooks = WindowLinkHooks();
  int waits = 0;
  auto wait = hooks.waitForEvents;
  hooks.waitForEvents = [&waits, wait](std::uint32_t ms) {
    ++waits;
    wait(ms);
  };
  const LinkHost host(hooks);
  bool handled = false;
  QObject receiver;
  QTimer::singleShot(10, &receiver, [&] { handled = true; });

  const std::uint32_t start = host.TickCount();
  const std::uint32_t elapsed = host.PumpDelay(100);
  const std::uint32_t measured = host.TickCount() - start;

  EXPECT_GE(elapsed, 100u);
  EXPECT_GE(measured, elapsed);
  EXPECT_TRUE(handled);
  EXPECT_GE(waits, 1);
  EXPECT_LT(waits, 50);
}

TEST_F(Waits, PumpDelayCountsRightAcrossTheTicksWrapAround) {
  std::uint32_t tick = 0xFFFFFFFFu - 40;
  int waits = 0;
  LinkHooks hooks = WindowLinkHooks();
  hooks.tickCount = [&tick] { return tick; };
  hooks.waitForEvents = [&](std::uint32_t) {
    ++waits;
    tick += 30;
  };
  const LinkHost host(hooks);
  EXPECT_EQ(host.PumpDelay(100), 120u);
  EXPECT_EQ(waits, 4);
}

}  // namespace
