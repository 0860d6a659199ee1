/*
 * Checks how an image write or a reset fails: the result that reaches the caller, and whether the
 * link pauses before returning. WriteFailing arms a fault on the first report, sends one command
 * and measures the elapsed ticks; the two suites built on it then look for the log line that marks
 * a pause. The remaining tests cover the link's state during the pause and failures in which no
 * request goes out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

// The log line that accompanies a pause; the suites tell paused from unpaused failures by it, so
// it must match the program's text exactly.
constexpr const char* kCorrectError = "Correct error";

std::array<std::uint8_t, 32> Block() {
  std::array<std::uint8_t, 32> block;
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(0x40 + i);
  }
  return block;
}

bool Logged(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

struct FailureCase {
  // Becomes the suffix of the test's name, so it must be unique within its suite and made of
  // letters and digits.
  const char* name;
  std::uint8_t command;
  ReportFault fault;
  int offset;
  LinkResult expected;
};

// GoogleTest finds this by argument type, and PrintToStringParamName turns its output into the
// test name; without it the struct would be printed as raw bytes, which make no valid name.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

// Runs the failing write of a case with the exchange log on; returns the ticks it took.
std::uint32_t WriteFailing(SimulatedLink& sim, const FailureCase& c) {
  sim.env.shell.exchangeLog = true;
  sim.controller.InjectFault(1, c.fault);
  const auto block = Block();
  // Only the image write carries data; a reset is sent with a null pointer and length 0.
  const std::uint8_t* data = c.command == CommandWriteImage ? block.data() : nullptr;
  const std::size_t length = c.command == CommandWriteImage ? block.size() : 0;

  const std::uint32_t start = sim.env.clock.now;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(sim.link.WriteCommand(c.command, c.offset, data, length), c.expected);
  EXPECT_FALSE(sim.link.LinkBusy);
  return sim.env.clock.now - start;
}

// Only an acknowledged block counts as written: a failed transaction reports its failure whatever the offset.
// An image write whose request went out pauses first, so that a controller that is restarting is a step
// further before the next attempt, and says so in the exchange log.
class FailedWriteThatPauses : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedWriteThatPauses, ReportsItsFailureAfterThePause) {
  SimulatedLink sim(LoaderConfig());
  // A lower bound, since the ticks also cover the exchange itself.
  EXPECT_GE(WriteFailing(sim, GetParam()), kImageWriteRecoveryMs);
  EXPECT_TRUE(Logged(sim.env.shell.log, kCorrectError));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteThatPauses,
    testing::Values(
        FailureCase{"FailedSendAt0", CommandWriteImage, ReportFault::FailSend, 0, LinkExchangeFailed},
        FailureCase{"FailedSendAt64", CommandWriteImage, ReportFault::FailSend, 64, LinkExchangeFailed},
        FailureCase{"FailedReceiveAt0", CommandWriteImage, ReportFault::FailGet, 0, LinkExchangeFailed},
        FailureCase{"GoneAfterRequestAt64", CommandWriteImage, ReportFault::UnplugAfter, 64,
                    LinkExchangeFailed},
        FailureCase{"TimeoutAt0", CommandWriteImage, ReportFault::NoReply, 0, LinkTimeout},
        FailureCase{"TimeoutAt64", CommandWriteImage, ReportFault::NoReply, 64, LinkTimeout},
        FailureCase{"BadChecksumAt64", CommandWriteImage, ReportFault::BadChecksum, 64, LinkExchangeFailed},
        FailureCase{"OtherReportIdAt64", CommandWriteImage, ReportFault::WrongReportId, 64,
                    LinkExchangeFailed}),
    testing::PrintToStringParamName());

class FailedWriteWithoutPause : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedWriteWithoutPause, ReportsItsFailure) {
  SimulatedLink sim(LoaderConfig());
  // The ticks are not checked here; the missing log line stands for the missing pause.
  WriteFailing(sim, GetParam());
  EXPECT_FALSE(Logged(sim.env.shell.log, kCorrectError));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteWithoutPause,
    testing::Values(
        // Answers that the write itself rejects or that refuse.
        FailureCase{"RefusedAt64", CommandWriteImage, ReportFault::StatusResultError, 64, LinkResultError},
        FailureCase{"OtherOffsetAt64", CommandWriteImage, ReportFault::WrongOffset, 64, LinkExchangeFailed},
        // Only image writes pause.
        FailureCase{"ResetFailedSend", CommandReset, ReportFault::FailSend, 0, LinkExchangeFailed},
        FailureCase{"ResetFailedReceive", CommandReset, ReportFault::FailGet, 0, LinkExchangeFailed}),
    testing::PrintToStringParamName());

TEST(FailedImageWrite, PausesWithTheLinkAlreadyFree) {
  SimulatedLink sim(LoaderConfig());
  sim.controller.InjectFault(1, ReportFault::FailSend);
  int passes = 0;
  bool busySeen = false;
  // The pause processes events, so this hook runs inside it. A link still marked busy at that
  // point would show up in busySeen, and the check on passes makes sure the hook ran at all.
  sim.env.onEvents = [&](bool) {
    ++passes;
    busySeen = busySeen || sim.link.LinkBusy;
  };
  const auto block = Block();
  EXPECT_EQ(sim.link.WriteCommand(CommandWriteImage, 64, block.data(), block.size()), LinkExchangeFailed);
  EXPECT_GT(passes, 0);
  EXPECT_FALSE(busySeen);
}

// When no request could go out at all, the write reports why, without a pause.
class NothingToWriteTo : public testing::TestWithParam<int> {};

TEST_P(NothingToWriteTo, ImageWriteReportsTheOpenFailure) {
  SimulatedLink sim(LoaderConfig());
  sim.env.shell.exchangeLog = true;
  sim.controller.Unplug();
  const auto block = Block();

  EXPECT_EQ(sim.link.WriteCommand(CommandWriteImage, GetParam(), block.data(), block.size()),
            LinkDisconnected);
  // One line only: no reply and no pause line may follow the request.
  ASSERT_EQ(sim.env.shell.log.size(), 1u);
  EXPECT_NE(sim.env.shell.log[0].find(" > CMD:82 "), std::string::npos) << "the request is still logged";
  EXPECT_FALSE(Logged(sim.env.shell.log, kCorrectError));
  EXPECT_EQ(sim.link.WriteCommand(CommandReset, 0, nullptr, 0), LinkDisconnected);
}

INSTANTIATE_TEST_SUITE_P(Offsets, NothingToWriteTo, testing::Values(0, 64),
                         [](const testing::TestParamInfo<int>& offset) {
                           return "At" + std::to_string(offset.param);
                         });

TEST(ImageWriteWithoutHidService, ReportsTheServiceFailure) {
  SimulatedLink sim(LoaderConfig());
  sim.transport.initResult = LinkNoFunction;
  const auto block = Block();
  // The transport's own start-up result reaches the caller unchanged instead of being reported as
  // a missing controller.
  EXPECT_EQ(sim.link.WriteCommand(CommandWriteImage, 0, block.data(), block.size()), LinkNoFunction);
}

}  // namespace
