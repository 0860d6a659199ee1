/*
 * Drives single request and reply exchanges through Transact and checks the bytes sent, the reply
 * left in the packet, the log lines and the handling of time. The emulated controller is set to
 * answer late, never or wrongly, while a simulated clock lets the timeout tests finish without
 * real waiting. Further tests check that logging stays within the packet and that a command
 * started from inside a running exchange is turned away without sending. A watchdog thread ends
 * the program if that nested case blocks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

// Only the command byte is set, as Transact fills in the report id and checksum. The byte shows up
// as CMD:83 in the log.
CommandPacket ResetRequest() {
  CommandPacket packet{};
  packet[kPacketCommand] = CommandReset | kWriteFlag;
  return packet;
}

// Aborts the test program if the guarded scope does not end in time, so that a hang fails instead of
// blocking the suite.
class HangGuard {
 public:
  explicit HangGuard(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          // The predicate covers spurious wake-ups and a scope that ended before the wait began.
          // The result is false only if the limit passed with finished_ still unset.
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fputs("the link hung\n", stderr);
            // The blocked thread cannot be unwound from here, so ending the whole process is the
            // way out.
            std::abort();
          }
        }) {}
  ~HangGuard() {
    {
      // Setting the flag under the mutex keeps the watcher from missing the notification between
      // testing the flag and going to sleep.
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    // Destroying a joinable std::thread calls std::terminate, so the watcher must be joined first.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  // Must stay the last member: the thread starts during construction and uses the mutex, condition
  // variable and flag declared above it.
  std::thread thread_;
};

struct StartTick {
  const char* name;
  std::uint32_t tick;
};

void PrintTo(const StartTick& start, std::ostream* out) {
  *out << start.name;
}

class ReplyTimeout : public testing::TestWithParam<StartTick> {};

TEST_P(ReplyTimeout, EndsOnceOneSecondHasPassedAndLogsNoEmptyReply) {
  ControllerConfig config;
  config.emptyRepliesBeforeReady = 0xFFFFFFFF;  // never ready
  SimulatedLink sim(config);
  sim.env.clock.now = GetParam().tick;
  sim.env.shell.exchangeLog = true;

  CommandPacket packet = ResetRequest();
  const std::uint32_t start = sim.env.clock.now;
  EXPECT_EQ(sim.link.Transact(packet), LinkTimeout);
  // Unsigned subtraction stays right across the wrap. Starting at 0xFFFFFFFF - 300, the tick is
  // 699 after 1000 ms, and 699 minus the start gives 1000 again.
  const std::uint32_t elapsed = sim.env.clock.now - start;
  EXPECT_GE(elapsed, kReplyTimeoutMs);
  EXPECT_LT(elapsed, kReplyTimeoutMs + 50);
  EXPECT_GT(sim.controller.Traffic().gets, 100u) << "asks again at once while the reply is empty";

  ASSERT_EQ(sim.env.shell.log.size(), 1u) << "only the request is logged";
  EXPECT_NE(sim.env.shell.log[0].find(" > CMD:83 "), std::string::npos) << sim.env.shell.log[0];
  EXPECT_FALSE(sim.link.LinkBusy);
  EXPECT_EQ(sim.env.eventPasses, 0) << "the reply wait processes no events";
}

// The tick is compared by unsigned difference, so a wait across the counter's wrap behaves the same.
INSTANTIATE_TEST_SUITE_P(StartTicks, ReplyTimeout,
                         testing::Values(StartTick{"At5000", 5000u},
                                         StartTick{"AcrossTheWrap", 0xFFFFFFFFu - 300u}),
                         testing::PrintToStringParamName());

TEST(Transact, TimesOutAsSoonAs1000MsHavePassed) {
  ControllerConfig config;
  config.emptyRepliesBeforeReady = 0xFFFFFFFF;
  SimulatedLink sim(config);
  sim.env.clock.advancePerRead = 500;  // the start, then 500 ms, then 1000 ms: the second empty reply ends it

  CommandPacket packet = ResetRequest();
  EXPECT_EQ(sim.link.Transact(packet), LinkTimeout);
  // A third receive would mean that the wait goes on at exactly 1000 ms instead of ending there.
  EXPECT_EQ(sim.controller.Traffic().gets, 2u);
}

TEST(Transact, WaitsThroughEmptyRepliesAndLogsTheReplyOnce) {
  ControllerConfig config;
  config.emptyRepliesBeforeReady = 5;
  SimulatedLink sim(config);
  sim.env.shell.exchangeLog = true;

  CommandPacket packet = ResetRequest();
  ASSERT_EQ(sim.link.Transact(packet), LinkOk);
  EXPECT_EQ(packet[kPacketCommand], kStatusDone);
  // Five empty replies and then the real one. The empty ones leave no trace in the log, which
  // holds just the request and the final reply.
  EXPECT_EQ(sim.controller.Traffic().gets, 6u);
  ASSERT_EQ(sim.env.shell.log.size(), 2u);
  EXPECT_NE(sim.env.shell.log[1].find(" < CMD:FF OFFSET:0000 LEN:00"), std::string::npos);
}

TEST(Transact, SealsTheRequestAndLeavesTheReplyInThePacket) {
  SimulatedLink sim;
  CommandPacket packet{};
  packet[kPacketCommand] = CommandReadInfo;
  // Junk in the report id and checksum shows that Transact overwrites both and does not trust the
  // caller's values.
  packet[kPacketReportId] = 0x55;
  packet[kPacketChecksum] = 0x55;

  ASSERT_EQ(sim.link.Transact(packet), LinkOk);
  CommandPacket expectedRequest{};
  expectedRequest[kPacketReportId] = 0x01;
  expectedRequest[kPacketCommand] = 0x01;
  // Written as a literal, so that a mistake in the sealing code cannot also slip into the expected
  // value.
  expectedRequest[kPacketChecksum] = 0x67;
  ASSERT_EQ(sim.controller.ReceivedReports().size(), 1u);
  EXPECT_EQ(sim.controller.ReceivedReports()[0], expectedRequest);

  const DeviceInfo info = sim.controller.CurrentInfo();
  // The reply to a read echoes the command with the top bit set: 0x01 comes back as 0x81.
  EXPECT_EQ(packet[kPacketCommand], 0x81);
  EXPECT_EQ(packet[kPacketLength], 32);
  EXPECT_TRUE(std::equal(info.bytes.begin(), info.bytes.begin() + 32, packet.begin() + kPacketData));
}

TEST(Transact, ReplyClaimingMoreThan32BytesIsLoggedWithItsDataThenRejected) {
  SimulatedLink sim;
  sim.env.shell.exchangeLog = true;
  sim.controller.InjectFault(1, ReportFault::Length33);

  CommandPacket packet = ResetRequest();
  EXPECT_EQ(sim.link.Transact(packet), LinkExchangeFailed);
  ASSERT_EQ(sim.env.shell.log.size(), 2u);
  const std::string& reply = sim.env.shell.log[1];
  // The length is printed in decimal, unlike the command: 33 appears as 33, not as hexadecimal 21.
  EXPECT_NE(reply.find(" < CMD:FF OFFSET:0000 LEN:33 ["), std::string::npos) << reply;
  // The dump stops at the packet's 32 data bytes.
  const std::string expectedDump = " [" + [] {
    std::string bytes;
    for (int i = 0; i < 32; ++i) {
      bytes += " 00";
    }
    return bytes;
  }() + " ]";
  // Compares the last 100 characters: 2 for the opening, 32 times 3 for the bytes and 2 for the
  // closing. A 33rd byte would shift the tail and fail the check.
  EXPECT_EQ(reply.substr(reply.size() - expectedDump.size()), expectedDump);
}

TEST(LogPacket, NeverReadsPastThePacketWhateverTheLengthByte) {
  LinkTestEnvironment env;
  SimTransport bus;
  ControllerLink link(bus, env.Hooks(), &env.shell);
  env.shell.exchangeLog = true;
  // The first length past the 32-byte limit, one well beyond it, and the largest a byte can hold.
  for (const int length : {33, 200, 255}) {
    CommandPacket packet{};
    packet[kPacketCommand] = kStatusDone;
    packet[kPacketLength] = static_cast<std::uint8_t>(length);
    // Fills the data area with one value, so that the differing checksum right behind it reveals a
    // read that runs a single byte too far.
    for (std::size_t i = kPacketData; i < kPacketChecksum; ++i) {
      packet[i] = 0xAB;
    }
    packet[kPacketChecksum] = 0xCD;  // must not appear in the dump
    link.LogPacket("<", packet);
    const std::string& line = env.shell.log.back();
    EXPECT_EQ(line.find("CD"), std::string::npos) << line;
    // Everything up to and including the bracket, then 32 bytes of 3 characters each, then the
    // closing " ]".
    EXPECT_EQ(line.size(), line.find('[') + 1 + 32 * 3 + 2) << line;
  }
}

TEST(Transact, StartedInsideTheEventPassOfAFailedReceiveReturnsWithoutSending) {
  SimulatedLink sim;
  sim.controller.InjectFault(1, ReportFault::FailGet);

  int passes = 0;
  bool userInputDeferred = false;
  bool busyInside = false;
  LinkResult nestedRead = LinkOk;
  LinkResult nestedReset = LinkOk;
  LinkResult nestedImageWrite = LinkOk;
  sim.env.onEvents = [&](bool deferUserInput) {
    // Only the first pass starts nested commands, so the handler cannot recurse. Later passes are
    // still counted, which lets the check for exactly one pass prove that the nested calls caused
    // none.
    if (passes++ > 0) {
      return;
    }
    userInputDeferred = deferUserInput;
    busyInside = sim.link.LinkBusy;
    std::uint8_t info[kDeviceInfoSize];
    int length = 0;
    // Run while the outer transfer still owns the link. A nested call that waited for the link to
    // become free would never return, as the outer one cannot continue until this handler does.
    nestedRead = sim.link.ReadCommand(CommandReadInfo, 0, info, sizeof info, &length);
    nestedReset = sim.link.WriteCommand(CommandReset, 0, nullptr, 0);
    const std::uint8_t block[32] = {};
    nestedImageWrite = sim.link.WriteCommand(CommandWriteImage, 0, block, sizeof block);
  };

  LinkResult outer = LinkOk;
  std::uint8_t info[kDeviceInfoSize];
  {
    // Covers just the outer call; the watcher is joined at the end of this block, before the
    // checks.
    HangGuard guard(std::chrono::seconds(20));
    outer = sim.link.ReadTransfer(CommandReadInfo, 0, info, sizeof info, nullptr);
  }
  EXPECT_EQ(outer, LinkExchangeFailed);
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(userInputDeferred);
  EXPECT_TRUE(busyInside);
  EXPECT_EQ(nestedRead, LinkExchangeFailed);
  EXPECT_EQ(nestedReset, LinkExchangeFailed);
  EXPECT_EQ(nestedImageWrite, LinkExchangeFailed) << "an image write that never went out is not done";
  EXPECT_EQ(sim.controller.ReceivedReports().size(), 1u) << "nothing sent from inside the pass";
  EXPECT_FALSE(sim.link.LinkBusy);

  // The fault was tied to the first report, so this second one meets a healthy controller and
  // fails only if the link was left busy.
  EXPECT_EQ(sim.link.ReadTransfer(CommandReadInfo, 0, info, sizeof info, nullptr), LinkOk)
      << "the link works afterwards";
}

}  // namespace
