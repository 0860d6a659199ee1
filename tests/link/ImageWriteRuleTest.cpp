/*
 * Sends write commands through the link to an emulated controller in loader mode, with a fault
 * injected on the first report, and checks what each write finally returns. The table-driven test
 * compares the result code, the "Correct error" log line and the time passed on the simulated
 * clock. The later tests cover the pause after a forgiven failure, a controller that is unplugged
 * before the write, and a transport that fails to initialise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

constexpr const char* kCorrectError = "Correct error";

// Yields 0x40 up to 0x5F. No byte is zero, so a packet that still holds this block cannot be
// mistaken for a cleared one.
std::array<std::uint8_t, 32> Block() {
  std::array<std::uint8_t, 32> block;
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(0x40 + i);
  }
  return block;
}

// Compares whole lines, so a longer line that merely contains the text does not count.
bool Logged(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

struct RuleCase {
  const char* name;
  std::uint8_t command;
  ReportFault fault;
  int offset;
  LinkResult expected;
  bool ruleApplies;  // the failed transaction counts as done ("Correct error", 20 ms pause)
};

void PrintTo(const RuleCase& c, std::ostream* out) {
  *out << c.name;
}

class ImageWriteRule : public testing::TestWithParam<RuleCase> {};

// A failed image-write transaction that reached the controller counts as done; the write's offset test then
// decides on what the packet still holds: the request after a failed send, the cleared packet after a failed
// receive (offset 0), the last report received otherwise.
TEST_P(ImageWriteRule, DecidesOnWhatThePacketStillHolds) {
  const RuleCase& c = GetParam();
  SimulatedLink link(LoaderConfig());
  link.env.exchangeLog = true;
  link.controller.InjectFault(1, c.fault);
  const auto block = Block();
  // A reset carries no data, so it goes out with a null pointer and length 0; the image write
  // passes the 32-byte block.
  const std::uint8_t* data = c.command == CommandWriteImage ? block.data() : nullptr;
  const std::size_t length = c.command == CommandWriteImage ? block.size() : 0;

  const std::uint32_t start = link.env.clock.now;
  EXPECT_EQ(WriteCommand(c.command, c.offset, data, length), c.expected);
  EXPECT_EQ(Logged(link.env.shell.log, kCorrectError), c.ruleApplies);
  // Only a lower bound is checked, because the exchange itself may also move the clock. Cases
  // outside the rule get no timing check.
  if (c.ruleApplies) {
    EXPECT_GE(link.env.clock.now - start, kImageWriteRecoveryMs);
  }
  EXPECT_FALSE(Link().LinkBusy);
}

// The offset pairs show the test at work. After FailSend at 64 the packet still holds the request,
// so 64 equals 64 and the write succeeds. After FailGet the packet is cleared: its offset 0 fits a
// write at 0 but not one at 64, which ends in LinkExchangeFailed even though the rule applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWriteRule,
    testing::Values(
        RuleCase{"FailedSendAt0", CommandWriteImage, ReportFault::FailSend, 0, LinkOk, true},
        RuleCase{"FailedSendAt64", CommandWriteImage, ReportFault::FailSend, 64, LinkOk, true},
        RuleCase{"FailedReceiveAt0", CommandWriteImage, ReportFault::FailGet, 0, LinkOk, true},
        RuleCase{"FailedReceiveAt64", CommandWriteImage, ReportFault::FailGet, 64, LinkExchangeFailed, true},
        RuleCase{"GoneAfterRequestAt64", CommandWriteImage, ReportFault::UnplugAfter, 64, LinkExchangeFailed,
                 true},
        RuleCase{"TimeoutAt0", CommandWriteImage, ReportFault::NoReply, 0, LinkOk, true},
        RuleCase{"TimeoutAt64", CommandWriteImage, ReportFault::NoReply, 64, LinkExchangeFailed, true},
        RuleCase{"BadChecksumAt64", CommandWriteImage, ReportFault::BadChecksum, 64, LinkOk, true},
        RuleCase{"OtherReportIdAt64", CommandWriteImage, ReportFault::WrongReportId, 64, LinkOk, true},
        // Not failures of the transaction: the rule does not apply.
        RuleCase{"RefusedAt64", CommandWriteImage, ReportFault::StatusResultError, 64, LinkResultError,
                 false},
        RuleCase{"OtherOffsetAt64", CommandWriteImage, ReportFault::WrongOffset, 64, LinkExchangeFailed,
                 false},
        // Only image writes.
        RuleCase{"ResetFailedSend", CommandReset, ReportFault::FailSend, 0, LinkExchangeFailed, false},
        RuleCase{"ResetFailedReceive", CommandReset, ReportFault::FailGet, 0, LinkExchangeFailed, false}),
    [](const testing::TestParamInfo<RuleCase>& param) { return param.param.name; });

TEST(ImageWriteRule, PausesWithTheLinkAlreadyFree) {
  SimulatedLink link(LoaderConfig());
  link.controller.InjectFault(1, ReportFault::FailSend);
  int passes = 0;
  bool busySeen = false;
  // Runs on each event pass during the write and remembers whether the link was busy in any of
  // them, so a later free pass cannot hide an earlier busy one.
  link.env.onEvents = [&](bool) {
    ++passes;
    busySeen = busySeen || Link().LinkBusy;
  };
  const auto block = Block();
  EXPECT_EQ(WriteCommand(CommandWriteImage, 64, block.data(), block.size()), LinkOk);
  // Without at least one pass, busySeen would stay false and the check below would prove nothing.
  EXPECT_GT(passes, 0);
  EXPECT_FALSE(busySeen);
}

// When no request could go out at all, the write reports why instead of success.
class NothingToWriteTo : public testing::TestWithParam<int> {};

TEST_P(NothingToWriteTo, ImageWriteReportsTheOpenFailure) {
  SimulatedLink link(LoaderConfig());
  link.env.exchangeLog = true;
  link.controller.Unplug();
  const auto block = Block();

  EXPECT_EQ(WriteCommand(CommandWriteImage, GetParam(), block.data(), block.size()), LinkDisconnected);
  // Stops the test here if the log is not exactly one line, since the next check indexes it.
  ASSERT_EQ(link.env.shell.log.size(), 1u);
  EXPECT_NE(link.env.shell.log[0].find(" > CMD:82 "), std::string::npos) << "the request is still logged";
  EXPECT_FALSE(Logged(link.env.shell.log, kCorrectError));
  EXPECT_EQ(WriteCommand(CommandReset, 0, nullptr, 0), LinkDisconnected);
}

// Offset 0 would match a cleared packet and 64 would match a kept request. Both must still give
// LinkDisconnected, so the offset test has no say here.
INSTANTIATE_TEST_SUITE_P(Offsets, NothingToWriteTo, testing::Values(0, 64));

TEST(ImageWriteWithoutHidService, ReportsTheServiceFailure) {
  SimulatedLink link(LoaderConfig());
  // The initialisation code must come back unchanged, even at offset 0, where a cleared packet
  // would pass the offset test.
  link.transport.initResult = LinkNoFunction;
  const auto block = Block();
  EXPECT_EQ(WriteCommand(CommandWriteImage, 0, block.data(), block.size()), LinkNoFunction);
}

}  // namespace
