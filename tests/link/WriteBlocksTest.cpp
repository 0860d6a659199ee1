/*
 * Drives WriteBlocks against an emulated controller and checks how a buffer is cut into reports
 * and what happens when a report is lost, damaged or refused. Each test builds its own
 * SimulatedLink, sets its faults by report number before the transfer starts, then compares the
 * result with two separate records: the reports the controller received and the progress steps the
 * caller saw. The parameterised tests share one transfer of two blocks whose first block goes
 * through, so their faults land on the second block and its repeats. A BlockRun, where checked,
 * tells how far the run came.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

// Counts up from 1, so up to 255 bytes no value is zero or repeated, and a block that is missing
// or at the wrong offset shows in the flash image. Pattern(70) gives blocks that begin with 1, 33
// and 65.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  std::iota(data.begin(), data.end(), std::uint8_t{1});
  return data;
}

// The defaulted equality lets whole lists of writes be compared in one expectation.
struct Write {
  int offset;
  int length;
  bool operator==(const Write&) const = default;
};

// Takes every report the controller recorded, in order and whatever its command, including those
// it refused or left unanswered. A repeat therefore shows as another entry with the same offset.
std::vector<Write> WritesReceived(EmulatedController& controller) {
  std::vector<Write> writes;
  for (const CommandPacket& report : controller.ReceivedReports()) {
    writes.push_back({PacketOffset(report), report[kPacketLength]});
  }
  return writes;
}

void PrintTo(const Write& write, std::ostream* out) {
  *out << "{" << write.offset << ", " << write.length << "}";
}

TEST(WriteBlocks, Writes70BytesAs32And32And6AtConsecutiveOffsets) {
  SimulatedLink sim(LoaderConfig());
  const std::vector<std::uint8_t> data = Pattern(70);
  constexpr int kStart = 0x100;

  ASSERT_EQ(sim.link.WriteBlocks(CommandWriteImage, kStart, data.data(), data.size(), 32, sim.Progress()),
            LinkOk);
  // 70 bytes from 0x100 give the offsets 256, 288 and 320; the last block carries the 6 bytes that
  // remain and is not padded.
  EXPECT_EQ(WritesReceived(sim.controller),
            (std::vector<Write>{{kStart, 32}, {kStart + 32, 32}, {kStart + 64, 6}}));
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{32, 32, 6}));
  const std::vector<std::uint8_t> flash = sim.controller.FlashImage();
  // The image counts from offset 0, so it is 256 + 70 = 326 bytes long; the bytes before kStart
  // are not compared.
  ASSERT_EQ(flash.size(), kStart + data.size());
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin() + kStart, flash.end()), data);
}

TEST(WriteBlocks, ZeroBytesMakeOneEmptyWriteAndOneStepOfZero) {
  SimulatedLink sim(LoaderConfig());
  // A length of zero still sends one report, so a null data pointer has to be accepted with it.
  ASSERT_EQ(sim.link.WriteBlocks(CommandWriteImage, 96, nullptr, 0, 32, sim.Progress()), LinkOk);
  EXPECT_EQ(WritesReceived(sim.controller), (std::vector<Write>{{96, 0}}));
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{0}));
}

TEST(WriteBlocks, StopsAtTheFirstFailedBlockWithItsCode) {
  SimulatedLink sim(LoaderConfig());
  // Reports are counted from 1, so this fault hits the block at offset 32.
  sim.controller.InjectFault(2, ReportFault::StatusResultError);
  const std::vector<std::uint8_t> data = Pattern(70);

  EXPECT_EQ(sim.link.WriteBlocks(CommandWriteImage, 0, data.data(), data.size(), 32, sim.Progress()),
            LinkResultError);
  // The failed block did reach the controller and is listed, but it earns no progress step, and
  // the last 6 bytes are never sent.
  EXPECT_EQ(WritesReceived(sim.controller), (std::vector<Write>{{0, 32}, {32, 32}}));
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{32}));
}

// A controller pulled mid-transfer: the block whose send fails is sent again, finds no controller, and the
// run stops there without a progress step for it.
TEST(WriteBlocks, ControllerPulledMidTransferStopsAtThatBlock) {
  SimulatedLink sim(LoaderConfig());
  sim.controller.InjectFault(2, ReportFault::UnplugBefore);
  const std::vector<std::uint8_t> data = Pattern(128);

  BlockRun run;
  EXPECT_EQ(sim.link.WriteBlocks(CommandWriteImage, 0, data.data(), data.size(), 32, sim.Progress(), &run),
            LinkDisconnected);
  // The controller recorded only the first block, yet mayHaveArrived is true below: the flag is no
  // proof of arrival, only that it cannot be ruled out.
  EXPECT_EQ(WritesReceived(sim.controller), (std::vector<Write>{{0, 32}}));
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{32}));
  EXPECT_EQ(run.acknowledged, 1u);
  // 128 bytes make four blocks and the run ends at the second, so it did not end on the last one.
  EXPECT_FALSE(run.lastBlock);
  EXPECT_TRUE(run.mayHaveArrived);
}

// A block that fails on the link is sent again, up to three attempts; a refusal is an answer and ends the run
// at once, unless it answers a repeat (the controller may have restarted since the first attempt).
struct RecoveryCase {
  const char* name;
  std::vector<ReportFault> faults;  // on the reports 2, 3, ... (the second block and its repeats)
  std::vector<Write> writes;
};

void PrintTo(const RecoveryCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteBlocksRecovery : public testing::TestWithParam<RecoveryCase> {};

// Writes Pattern(64) as two blocks of 32 with the faults on the reports 2, 3, ... (the second block and its
// repeats).
LinkResult WriteTwoBlocks(SimulatedLink& sim, const std::vector<ReportFault>& faults, BlockRun& run) {
  for (std::size_t i = 0; i < faults.size(); ++i) {
    // Report 1 is the first block, so two faults spoil reports 2 and 3 and leave report 4 to be
    // acknowledged.
    sim.controller.InjectFault(static_cast<std::uint32_t>(2 + i), faults[i]);
  }
  const std::vector<std::uint8_t> data = Pattern(64);
  return sim.link.WriteBlocks(CommandWriteImage, 0, data.data(), data.size(), 32, sim.Progress(), &run);
}

TEST_P(WriteBlocksRecovery, SendsABlockThatFailedOnTheLinkAgainUntilItIsAcknowledged) {
  const RecoveryCase& c = GetParam();
  SimulatedLink sim(LoaderConfig());
  BlockRun run;
  EXPECT_EQ(WriteTwoBlocks(sim, c.faults, run), LinkOk);
  EXPECT_EQ(WritesReceived(sim.controller), c.writes);
  // Repeats go to the same offset, so a block that arrived several times leaves the same image as
  // a single write.
  EXPECT_EQ(sim.controller.FlashImage(), Pattern(64));
  // Progress counts acknowledged blocks, not attempts; otherwise the repeats would push it past 64
  // bytes.
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{32, 32}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBlocksRecovery,
                         testing::Values(RecoveryCase{"LostReplyThenAcknowledged",
                                                      {ReportFault::NoReply},
                                                      {{0, 32}, {32, 32}, {32, 32}}},
                                         RecoveryCase{"BadChecksumAndWrongEchoThenAcknowledged",
                                                      {ReportFault::BadChecksum, ReportFault::WrongEcho},
                                                      {{0, 32}, {32, 32}, {32, 32}, {32, 32}}}),
                         testing::PrintToStringParamName());

struct RetryCase {
  const char* name;
  std::vector<ReportFault> faults;  // on the reports 2, 3, ... (the second block and its repeats)
  LinkResult result;
  std::vector<Write> writes;
  bool mayHaveArrived;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteBlocksRetry : public testing::TestWithParam<RetryCase> {};

TEST_P(WriteBlocksRetry, StopsAtTheBlockThatFailedOrWasRefused) {
  const RetryCase& c = GetParam();
  SimulatedLink sim(LoaderConfig());
  BlockRun run;
  EXPECT_EQ(WriteTwoBlocks(sim, c.faults, run), c.result);
  EXPECT_EQ(WritesReceived(sim.controller), c.writes);
  EXPECT_EQ(run.acknowledged, 1u);
  // 64 bytes make two blocks, so the one that fails here is also the last.
  EXPECT_TRUE(run.lastBlock);
  EXPECT_EQ(run.mayHaveArrived, c.mayHaveArrived);
  EXPECT_EQ(sim.env.shell.progressSteps, (std::vector<int>{32}));
}

// Three link faults use up the three attempts: one write for the first block and three for the
// second, where a fourth attempt would meet no fault and succeed. A refusal of the first attempt
// is returned as it is and rules out arrival. A refusal of a repeat does not: the earlier timeout
// stays the result and mayHaveArrived stays true.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBlocksRetry,
    testing::Values(
        RetryCase{"ThreeLinkFaults",
                  {ReportFault::WrongOffset, ReportFault::FailGet, ReportFault::Length33},
                  LinkExchangeFailed,
                  {{0, 32}, {32, 32}, {32, 32}, {32, 32}},
                  true},
        RetryCase{
            "RefusedAtOnce", {ReportFault::StatusParamError}, LinkParamError, {{0, 32}, {32, 32}}, false},
        RetryCase{"RefusedOnTheRepeat",
                  {ReportFault::NoReply, ReportFault::StatusResultError},
                  LinkTimeout,
                  {{0, 32}, {32, 32}, {32, 32}},
                  true}),
    testing::PrintToStringParamName());

}  // namespace
