/*
 * Checks the exchange log: which packets are written to it, how a line looks and where its time
 * starts. Each test sets the frozen clock, sends commands through the link to the emulated
 * controller and reads the lines back from the shell. The link keeps LogTimeBase between commands:
 * 0 until a packet is logged, then the tick that later times are counted from.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

using Lines = std::vector<std::string>;

// A link whose clock stands still unless the test moves it, so log times are exact.
struct StillLink : SimulatedLink {
  StillLink() : SimulatedLink(LoaderConfig()) {
    env.clock.advancePerRead = 0;
    env.shell.exchangeLog = true;
  }
};

TEST(ExchangeLog, ShowsTimeSinceTheFirstLoggedPacketAndTheDataBytes) {
  StillLink link;
  link.env.clock.now = 20000;
  const std::uint8_t first[] = {0x5A};
  ASSERT_EQ(link.link.WriteCommand(CommandWriteImage, 0, first, sizeof first), LinkOk);
  link.env.clock.now = 21500;
  const std::uint8_t data[] = {0x0A, 0x1B, 0x2C};
  ASSERT_EQ(link.link.WriteCommand(CommandWriteImage, 64, data, sizeof data), LinkOk);

  // Times are seconds since the first logged packet: (21500 - 20000) / 1000 gives 1.500. Command
  // and data bytes are hexadecimal, but offset 64 is printed in decimal as 0064.
  EXPECT_EQ(link.env.shell.log, (Lines{
                                    "     0.000 > CMD:82 OFFSET:0000 LEN:01 [ 5A ]",
                                    "     0.000 < CMD:FF OFFSET:0000 LEN:00",
                                    "     1.500 > CMD:82 OFFSET:0064 LEN:03 [ 0A 1B 2C ]",
                                    "     1.500 < CMD:FF OFFSET:0064 LEN:00",
                                }));
}

TEST(ExchangeLog, LeavesOutReadInfoPollsButNotAStatusReplyToOne) {
  StillLink link;
  std::array<std::uint8_t, kDeviceInfoSize> info{};
  int length = 0;

  link.env.clock.now = 10000;
  ASSERT_EQ(link.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), LinkOk);
  EXPECT_TRUE(link.env.shell.log.empty());
  EXPECT_EQ(link.link.LogTimeBase, 0u) << "a left-out packet does not start the log's time";

  link.env.clock.now = 10700;
  // Report 1 was the read above, so 2 and 3 hit both attempts of the next one; each refusal is
  // logged, though the requests are not.
  link.controller.InjectFault(2, ReportFault::StatusParamError);
  link.controller.InjectFault(3, ReportFault::StatusParamError);
  EXPECT_EQ(link.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), LinkParamError);
  EXPECT_EQ(link.env.shell.log,
            (Lines{"     0.000 < CMD:FE OFFSET:0000 LEN:00", "     0.000 < CMD:FE OFFSET:0000 LEN:00"}));
  EXPECT_EQ(link.link.LogTimeBase, 10700u);
}

TEST(ExchangeLog, UntickedLogsNothingAndKeepsTheTimeBaseUnset) {
  StillLink link;
  link.env.shell.exchangeLog = false;
  link.env.clock.now = 3000;
  ASSERT_EQ(link.link.WriteCommand(CommandReset, 0, nullptr, 0), LinkOk);
  EXPECT_TRUE(link.env.shell.log.empty());
  EXPECT_EQ(link.link.LogTimeBase, 0u);
}

TEST(ExchangeLog, FirstPacketAtTickZeroStartsTheLogAtZero) {
  StillLink link;
  link.env.clock.now = 0;
  ASSERT_EQ(link.link.WriteCommand(CommandReset, 0, nullptr, 0), LinkOk);
  EXPECT_EQ(link.link.LogTimeBase, 1u) << "0 means unset, so tick 0 is kept as 1";
  ASSERT_FALSE(link.env.shell.log.empty());
  // The packet's tick 0 lies one below the stored base of 1 and must still print as 0.000.
  EXPECT_EQ(link.env.shell.log[0], "     0.000 > CMD:83 OFFSET:0000 LEN:00");
}

}  // namespace
