/*
 * Checks the two layers above a single exchange: ReadTransfer and WriteTransfer, which make one
 * attempt, and ReadCommand and WriteCommand, which add the poll hold-off and, for reads, a second
 * attempt. Faults are tied to the number of the report they hit, so a test can spoil the first
 * attempt, the second or both. Results are judged by the returned code, the contents of the
 * destination buffer, the reported length and the requests the controller received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

// Both expected codes belong to a single attempt, as the transfer functions do not retry.
struct RejectionCase {
  ReportFault fault;
  LinkResult read;   // one ReadTransfer of CommandReadInfo
  LinkResult reset;  // one WriteTransfer of CommandReset
};

void PrintTo(const RejectionCase& c, std::ostream* out) {
  *out << ReportFaultName(c.fault);
}

// One ReadTransfer of CommandReadInfo into a buffer filled with 0xAA, the fault on its first report.
struct FaultedRead {
  LinkResult result = LinkOk;
  std::array<std::uint8_t, kDeviceInfoSize> info{};
  // Not a length a reply can carry, so finding -1 afterwards proves that the transfer never wrote
  // it.
  int length = -1;
};

FaultedRead ReadInfoWith(ReportFault fault) {
  SimulatedLink sim;
  sim.controller.InjectFault(1, fault);
  FaultedRead read;
  // The non-zero filling makes it visible that the transfer clears the buffer, even when it fails.
  read.info.fill(0xAA);
  read.result = sim.link.ReadTransfer(CommandReadInfo, 0, read.info.data(), read.info.size(), &read.length);
  // An EXPECT works in a helper that returns a value; an ASSERT needs a function returning void.
  EXPECT_FALSE(sim.link.LinkBusy);
  return read;
}

// One WriteTransfer of CommandReset, the fault on its first report.
LinkResult ResetWith(ReportFault fault) {
  // A fresh link for each call, so that report number 1 is this reset and not a report from an
  // earlier transfer.
  SimulatedLink sim;
  sim.controller.InjectFault(1, fault);
  return sim.link.WriteTransfer(CommandReset, 0, nullptr, 0);
}

class BadReply : public testing::TestWithParam<RejectionCase> {};

TEST_P(BadReply, GivesItsResultCode) {
  const RejectionCase& c = GetParam();
  const FaultedRead read = ReadInfoWith(c.fault);
  EXPECT_EQ(read.result, c.read) << "read";
  EXPECT_TRUE(std::all_of(read.info.begin(), read.info.end(), [](std::uint8_t b) { return b == 0; }))
      << "a failed read leaves the destination cleared";
  EXPECT_EQ(read.length, -1);
  EXPECT_EQ(ResetWith(c.fault), c.reset) << "reset";
}

// Only a missing reply and the two error statuses keep codes of their own. The other faults,
// unplugging included, end as LinkExchangeFailed at this level.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadReply,
    testing::Values(RejectionCase{ReportFault::NoReply, LinkTimeout, LinkTimeout},
                    RejectionCase{ReportFault::BadChecksum, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::Length33, LinkExchangeFailed, LinkExchangeFailed},
                    // A write's offset is tested before its status: 0xFF at another offset fails too.
                    RejectionCase{ReportFault::WrongOffset, LinkExchangeFailed, LinkExchangeFailed},
                    // A read echoing another command; a write echoing its command (0x83) instead of a status.
                    RejectionCase{ReportFault::WrongEcho, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::StatusParamError, LinkParamError, LinkParamError},
                    RejectionCase{ReportFault::StatusResultError, LinkResultError, LinkResultError},
                    RejectionCase{ReportFault::WrongReportId, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::FailSend, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::FailGet, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::UnplugBefore, LinkExchangeFailed, LinkExchangeFailed},
                    RejectionCase{ReportFault::UnplugAfter, LinkExchangeFailed, LinkExchangeFailed}),
    testing::PrintToStringParamName());

// The status "done" in place of data is a success for a read and for a write alike.
TEST(StatusDoneReply, IsSuccessForAReadAndAWrite) {
  // Contrast with WrongEcho above, where a reply naming another command is an error: the "done"
  // status is accepted although it does not echo the read command.
  EXPECT_EQ(ReadInfoWith(ReportFault::StatusDone).result, LinkOk) << "read";
  EXPECT_EQ(ResetWith(ReportFault::StatusDone), LinkOk) << "reset";
}

TEST(ReadCommand, ReadsTheIdentityRecordWhoseLastByteStaysZero) {
  SimulatedLink sim;
  std::array<std::uint8_t, kDeviceInfoSize> info;
  info.fill(0xAA);
  int length = 0;
  ASSERT_EQ(sim.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), LinkOk);
  EXPECT_EQ(length, 32);
  DeviceInfo expected = sim.controller.CurrentInfo();
  // The record is 33 bytes long but a packet carries 32, so index 32 is never filled and keeps the
  // zero from clearing. The expected copy is adjusted to match.
  expected.bytes[32] = 0;
  EXPECT_EQ(info, expected.bytes);
  // A successful command also sets the hold-off, which keeps the periodic poll away for a while.
  EXPECT_EQ(sim.link.PollHoldOff, kPollHoldOffTicks);

  CommandPacket request{};
  request[0] = 0x01;
  request[1] = 0x01;
  // Plain indexes pin the layout independently of the named constants. The checksum sits at 37,
  // behind 5 header bytes (report id, command, two offset bytes, length) and 32 data bytes.
  request[37] = 0x67;
  // Comparing the whole list also proves that a read which succeeds is not sent twice.
  EXPECT_EQ(sim.controller.ReceivedReports(), std::vector<CommandPacket>{request});
}

TEST(ReadCommand, StatusDoneIsSuccessWithNothingCopied) {
  SimulatedLink sim;
  sim.controller.InjectFault(1, ReportFault::StatusDone);
  std::array<std::uint8_t, kDeviceInfoSize> info;
  info.fill(0xAA);
  int length = -1;
  EXPECT_EQ(sim.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), LinkOk);
  // The buffer held 0xAA before, so all zeros means it was cleared and nothing was copied into it.
  // Callers cannot take LinkOk alone as proof that data arrived.
  EXPECT_EQ(info, (std::array<std::uint8_t, kDeviceInfoSize>{}));
  EXPECT_EQ(length, -1) << "the length is not written";
  EXPECT_EQ(sim.controller.ReceivedReports().size(), 1u);
}

// A read that failed on the link is tried once more: the second attempt's answer counts.
struct RecoveryCase {
  const char* name;
  ReportFault first;
};

void PrintTo(const RecoveryCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadRecovers : public testing::TestWithParam<RecoveryCase> {};

TEST_P(ReadRecovers, OnTheSecondAttempt) {
  SimulatedLink sim;
  // Only report 1 is spoiled, so the retry, which is report 2, gets a proper answer.
  sim.controller.InjectFault(1, GetParam().first);
  std::array<std::uint8_t, kDeviceInfoSize> info{};
  int length = 0;
  EXPECT_EQ(sim.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), LinkOk);
  // A failed receive counts here as well, because its request had already reached the controller.
  EXPECT_EQ(sim.controller.ReceivedReports().size(), 2u);
  // A non-zero first byte of the name shows that the data came from the second reply, since the
  // buffer started out as zeros.
  EXPECT_NE(info[kDeviceNameOffset], 0);
}

INSTANTIATE_TEST_SUITE_P(Retry, ReadRecovers,
                         testing::Values(RecoveryCase{"WrongOffsetThenGood", ReportFault::WrongOffset},
                                         RecoveryCase{"WrongEchoThenGood", ReportFault::WrongEcho},
                                         RecoveryCase{"FailGetThenGood", ReportFault::FailGet}),
                         testing::PrintToStringParamName());

// The faults for report 1 and report 2. Expected is what the second one leads to, whatever the
// first one was.
struct AttemptCase {
  const char* name;
  ReportFault first;
  ReportFault second;
  LinkResult expected;
};

void PrintTo(const AttemptCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadAttempts : public testing::TestWithParam<AttemptCase> {};

TEST_P(ReadAttempts, TriesTwiceAndReturnsTheLastResult) {
  const AttemptCase& c = GetParam();
  SimulatedLink sim;
  sim.controller.InjectFault(1, c.first);
  // Report 2 is the retry; had the first attempt succeeded, this fault would never be reached.
  sim.controller.InjectFault(2, c.second);
  std::array<std::uint8_t, kDeviceInfoSize> info{};
  int length = 0;
  EXPECT_EQ(sim.link.ReadCommand(CommandReadInfo, 0, info.data(), info.size(), &length), c.expected);
  // Exactly two requests: a second failure is final and no third attempt follows.
  EXPECT_EQ(sim.controller.ReceivedReports().size(), 2u);
  EXPECT_EQ(info[kDeviceNameOffset], 0);
}

// The mixed cases run in both orders, so keeping the first code or preferring one kind of error
// would fail one of them. RefusedTwice shows that a refusal by the controller is retried just like
// a link failure.
INSTANTIATE_TEST_SUITE_P(Retry, ReadAttempts,
                         testing::Values(AttemptCase{"RefusedTwice", ReportFault::StatusParamError,
                                                     ReportFault::StatusParamError, LinkParamError},
                                         AttemptCase{"TimeoutThenResultError", ReportFault::NoReply,
                                                     ReportFault::StatusResultError, LinkResultError},
                                         AttemptCase{"ResultErrorThenTimeout", ReportFault::StatusResultError,
                                                     ReportFault::NoReply, LinkTimeout}),
                         [](const testing::TestParamInfo<AttemptCase>& param) { return param.param.name; });

TEST(ReadTransfer, OffsetBeyond16BitsIsAlwaysRejected) {
  SimulatedLink sim;
  // The request carries the low 16 bits (0); the reply's offset 0 differs from 65536.
  std::array<std::uint8_t, 4> data{};
  EXPECT_EQ(sim.link.ReadTransfer(CommandReadInfo, 0x10000, data.data(), data.size(), nullptr),
            LinkExchangeFailed);
  // One report only, since ReadTransfer leaves retrying to ReadCommand.
  ASSERT_EQ(sim.controller.ReceivedReports().size(), 1u);
  EXPECT_EQ(PacketOffset(sim.controller.ReceivedReports()[0]), 0);
}

TEST(WriteCommand, MoreThan32BytesIsRefusedWithoutSendingButHoldsThePollOff) {
  SimulatedLink sim;
  // One byte more than a packet's data area can hold.
  const std::array<std::uint8_t, 33> data{};
  EXPECT_EQ(sim.link.WriteCommand(CommandWriteImage, 0, data.data(), data.size()), LinkParamError);
  EXPECT_TRUE(sim.controller.ReceivedReports().empty());
  // The size is tested before the device is even opened, so the refusal does not depend on a
  // controller being present.
  EXPECT_EQ(sim.transport.openCalls, 0);
  // The hold-off is set even on this early exit, so it must come before the size test or be
  // repeated there.
  EXPECT_EQ(sim.link.PollHoldOff, kPollHoldOffTicks);
}

TEST(WriteCommand, BuildsTheRequestFromAZeroPacket) {
  SimulatedLink sim(LoaderConfig());
  const std::array<std::uint8_t, 3> data = {0x0A, 0x1B, 0x2C};
  ASSERT_EQ(sim.link.WriteCommand(CommandWriteImage, 0x1234, data.data(), data.size()), LinkOk);
  CommandPacket expected{};
  expected[kPacketCommand] = 0x82;
  // The offset goes out low byte first: 0x1234 becomes 0x34, then 0x12.
  expected[kPacketOffset] = 0x34;
  expected[kPacketOffset + 1] = 0x12;
  expected[kPacketLength] = 3;
  std::copy(data.begin(), data.end(), expected.begin() + kPacketData);
  // Sealing comes last, because the checksum has to cover the finished contents.
  SealPacket(expected);
  EXPECT_EQ(sim.controller.ReceivedReports(), std::vector<CommandPacket>{expected});
  // Sent over the same link right after a write with data, so leftovers from the earlier packet
  // would show up here.
  EXPECT_EQ(sim.link.WriteCommand(CommandReset, 0, nullptr, 0), LinkOk)
      << "without data the data bytes stay zero";
  // Index 1 is the reset, the second report this controller received.
  EXPECT_EQ(sim.controller.ReceivedReports()[1][kPacketLength], 0);
}

}  // namespace
