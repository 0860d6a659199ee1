/*
 * Drives the emulated controller through its SET and GET feature reports and checks its replies,
 * restarts, flash contents and injected faults. Requests are built and sealed here, sent through a
 * bench that polls for the reply, and the controller's mode, presence and generation are then read
 * from it directly. Time is a plain number that the tests advance by hand, so delays of seconds
 * cost nothing and their limits are checked to the millisecond. Most behaviour depends on the
 * order of reports and clock steps, so steps within a test cannot be swapped freely.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "sim/EmulatedController.h"
#include "sim/UpdateFileBuilder.h"

namespace {

// Builds a well-formed request. The data is copied without a bounds check, so callers pass at most
// 32 bytes. Sealing comes last because the checksum has to match the finished fields; whoever
// changes a field afterwards must seal again or expect a refusal.
CommandPacket Request(std::uint8_t commandByte, std::uint16_t offset,
                      const std::vector<std::uint8_t>& data = {}) {
  CommandPacket packet{};
  packet[kPacketCommand] = commandByte;
  SetPacketOffset(packet, offset);
  packet[kPacketLength] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), packet.begin() + kPacketData);
  SealPacket(packet);
  return packet;
}

constexpr std::uint8_t kImageWrite = CommandWriteImage | kWriteFlag;
constexpr std::uint8_t kReset = CommandReset | kWriteFlag;

// A controller on a clock the test moves by hand.
struct Bench {
  // The clock passed to the controller captures this bench and reads its time at every call, so a
  // change to the time takes effect at once. The bench must therefore stay where it was
  // constructed: a copy's controller would still read the clock of the old one.
  explicit Bench(ControllerConfig config = {}) : controller(std::move(config), [this] { return now; }) {}

  // Sends the request and fetches the first non-empty reply; nullopt when the SET or a GET fails.
  std::optional<CommandPacket> Exchange(const CommandPacket& request, int maxGets = 10) {
    if (!controller.HandleSetFeature(request)) {
      return std::nullopt;
    }
    // A reply whose command byte is 0 means "not ready yet", so polling goes on until a real
    // status arrives or the GETs are used up.
    for (int i = 0; i < maxGets; ++i) {
      CommandPacket reply{};
      reply[kPacketReportId] = kReportId;
      if (!controller.HandleGetFeature(reply)) {
        return std::nullopt;
      }
      if (reply[kPacketCommand] != 0) {
        return reply;
      }
    }
    // Every GET worked but none brought an answer. The all-zero packet keeps this apart from
    // nullopt, which means that a report failed; the test of the dropped write relies on the
    // difference.
    return CommandPacket{};
  }

  // Milliseconds. Declared before the controller so that it already has its value if the
  // controller reads the clock while being constructed.
  std::uint32_t now = 1000;
  EmulatedController controller;
};

ControllerConfig InMode(ControllerMode mode) {
  ControllerConfig config;
  config.mode = mode;
  return config;
}

struct AnswerCase {
  const char* name;
  ControllerMode mode;
  CommandPacket request;
  std::uint8_t status;  // byte 1 of the reply
};

// PrintToStringParamName turns this output into the test's name, so the case names must be unique
// within their suite and contain no blanks or punctuation.
void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllerAnswer : public testing::TestWithParam<AnswerCase> {};

// Refusals are held to the same form as successes: only the status differs from case to case,
// while the report ID, the checksum and the echoed offset must be right in each reply.
TEST_P(ControllerAnswer, AnswersWithAValidReplyForTheSameOffset) {
  const AnswerCase& c = GetParam();
  Bench bench(InMode(c.mode));
  const std::optional<CommandPacket> reply = bench.Exchange(c.request);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[kPacketCommand], c.status);
  EXPECT_EQ((*reply)[kPacketReportId], kReportId);
  EXPECT_EQ((*reply)[kPacketChecksum], PacketChecksum(*reply));
  EXPECT_EQ(PacketOffset(*reply), PacketOffset(c.request));
}

// Changes one byte and leaves the packet unsealed. The value must differ from the byte already
// there, or the request stays valid and the case tests nothing.
CommandPacket Corrupted(CommandPacket packet, std::size_t index, std::uint8_t value) {
  packet[index] = value;
  return packet;
}

// An image write at offset 32 is accepted by the loader and refused by the application, so the
// mode alone decides there. In the last case the offset itself fits in 16 bits but the block does
// not: 0xFFF0 + 32 = 0x10010, which is 16 bytes past 64K.
INSTANTIATE_TEST_SUITE_P(
    Requests, ControllerAnswer,
    testing::Values(
        AnswerCase{"ReadInfo", ControllerMode::Application, Request(CommandReadInfo, 0), 0x81},
        AnswerCase{"ReadInfoAtOtherOffset", ControllerMode::Application, Request(CommandReadInfo, 4), 0xFE},
        AnswerCase{"BadChecksum", ControllerMode::Loader,
                   Corrupted(Request(kImageWrite, 32, {1, 2}), kPacketChecksum, 0), 0xFE},
        AnswerCase{"OtherReportId", ControllerMode::Loader, Corrupted(Request(kImageWrite, 32, {1}), 0, 2),
                   0xFE},
        AnswerCase{"LengthAbove32", ControllerMode::Loader,
                   [] {
                     CommandPacket packet = Request(kImageWrite, 32);
                     packet[kPacketLength] = 33;
                     // Sealed again after the change, so that the length of 33 is what gets
                     // refused and not a stale checksum.
                     SealPacket(packet);
                     return packet;
                   }(),
                   0xFE},
        AnswerCase{"UnknownCommand", ControllerMode::Application, Request(0x85, 0), 0xFE},
        AnswerCase{"ApplicationTakesNoImageBeyondOffset0", ControllerMode::Application,
                   Request(kImageWrite, 32, {1}), 0xFE},
        AnswerCase{"LoaderTakesImage", ControllerMode::Loader, Request(kImageWrite, 32, {1}), 0xFF},
        AnswerCase{"LoaderImageBeyond64K", ControllerMode::Loader,
                   Request(kImageWrite, 0xFFF0, std::vector<std::uint8_t>(32, 1)), 0xFE}),
    testing::PrintToStringParamName());

TEST(EmulatedController, ReadInfoCarriesTheFirst32BytesOfTheRecord) {
  Bench bench;
  const std::optional<CommandPacket> reply = bench.Exchange(Request(CommandReadInfo, 0));
  ASSERT_TRUE(reply);
  // The expected bytes come from the controller itself, so the fixed name and serial number below
  // are what tie the record to the default configuration.
  const DeviceInfo info = bench.controller.CurrentInfo();
  EXPECT_EQ(info.RawName(), "QOR-NOVRA-APPL");
  EXPECT_EQ(info.SerialNumber(), 100200u);
  EXPECT_EQ((*reply)[kPacketLength], 32);
  EXPECT_TRUE(std::equal(info.bytes.begin(), info.bytes.begin() + 32, reply->begin() + kPacketData));
}

TEST(EmulatedController, RepliesEmptyUntilReadyAndWhenNothingIsPending) {
  ControllerConfig config;
  config.emptyRepliesBeforeReady = 2;
  Bench bench(config);
  // Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
  // void. Each call is a real GET that moves the controller on, so the calls below depend on their
  // order.
  auto get = [&] {
    CommandPacket reply{};
    reply[kPacketReportId] = kReportId;
    EXPECT_TRUE(bench.controller.HandleGetFeature(reply));
    return reply;
  };
  CommandPacket empty{};
  empty[kPacketReportId] = kReportId;

  EXPECT_EQ(get(), empty) << "nothing asked yet";
  ASSERT_TRUE(bench.controller.HandleSetFeature(Request(CommandReadInfo, 0)));
  EXPECT_EQ(get(), empty);
  EXPECT_EQ(get(), empty);
  EXPECT_EQ(get()[kPacketCommand], 0x81);
  EXPECT_EQ(get(), empty) << "a reply is given once";
  // The five GETs are one before the request, two while not ready, the answer, and one after it;
  // empty replies are counted too.
  EXPECT_EQ(bench.controller.Traffic().gets, 5u);
  EXPECT_EQ(bench.controller.Traffic().sets, 1u);
}

// The mode is left at its default, the application. The delay of 2500 ms is matched by the clock
// steps of 2499 and 1 in ExpectRestartIntoTheLoader, so the two must change together.
ControllerConfig RestartingApplication(HandoverStyle style) {
  ControllerConfig config;
  config.handover = style;
  config.restartAwayMs = 2500;
  return config;
}

// Offset 0 is what makes this a hand-over: the application refuses the same command at offset 32
// and stays where it is.
CommandPacket HandoverWrite() {
  return Request(kImageWrite, 0, {1, 2});
}

// After the hand-over write the application is off the bus, takes nothing, and comes back as the loader once
// its restart delay has passed, without storing the write.
void ExpectRestartIntoTheLoader(Bench& bench, std::uint32_t generationBefore) {
  // The caller reads the generation before sending the write, and must not move the clock between
  // the restart and this call, since the delay is counted from there.
  EXPECT_FALSE(bench.controller.IsPresent());
  EXPECT_NE(bench.controller.Generation(), generationBefore);
  EXPECT_FALSE(bench.controller.HandleSetFeature(Request(CommandReadInfo, 0))) << "away: nothing is taken";

  // One millisecond short of the delay the controller is still away; the next step completes 2500
  // ms.
  bench.now += 2499;
  EXPECT_FALSE(bench.controller.IsPresent());
  bench.now += 1;
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_EQ(bench.controller.Mode(), ControllerMode::Loader);
  EXPECT_EQ(bench.controller.CurrentInfo().RawName(), "QOR-NOVRA-BOOT");
  EXPECT_TRUE(bench.controller.FlashImage().empty()) << "the hand-over write is not stored";
}

struct HandoverCase {
  const char* name;
  HandoverStyle style;
  std::uint8_t status;
};

void PrintTo(const HandoverCase& c, std::ostream* out) {
  *out << c.name;
}

class Handover : public testing::TestWithParam<HandoverCase> {};

TEST_P(Handover, ApplicationAnswersThenRestartsIntoTheLoaderAfterItsDelay) {
  const HandoverCase& c = GetParam();
  Bench bench(RestartingApplication(c.style));
  // Taken before the exchange, because the controller has already left the bus once the reply has
  // been fetched.
  const std::uint32_t generation = bench.controller.Generation();

  const std::optional<CommandPacket> reply = bench.Exchange(HandoverWrite());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ((*reply)[kPacketCommand], c.status);
  ExpectRestartIntoTheLoader(bench, generation);
}

// Acknowledging and refusing differ only in the status sent; the restart follows in both. The Drop
// style gives no reply to inspect and so has a test of its own.
INSTANTIATE_TEST_SUITE_P(Styles, Handover,
                         testing::Values(HandoverCase{"Acknowledge", HandoverStyle::Acknowledge, 0xFF},
                                         HandoverCase{"Refuse", HandoverStyle::Refuse, 0xFD}),
                         testing::PrintToStringParamName());

TEST(HandoverDropped, ApplicationRestartsIntoTheLoaderWithoutAnAnswer) {
  Bench bench(RestartingApplication(HandoverStyle::Drop));
  const std::uint32_t generation = bench.controller.Generation();

  EXPECT_FALSE(bench.Exchange(HandoverWrite()).has_value()) << "the GET fails";
  ExpectRestartIntoTheLoader(bench, generation);
}

TEST(EmulatedController, RestartAnnouncedButNeverFetchedHappensAtTheNextRequest) {
  Bench bench;
  // Only the SET is sent. The restart waits for its reply to be fetched, so the controller is
  // still present afterwards, and the next SET sets the restart off and fails with it.
  ASSERT_TRUE(bench.controller.HandleSetFeature(Request(kImageWrite, 0, {1})));
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_FALSE(bench.controller.HandleSetFeature(Request(CommandReadInfo, 0)));
  EXPECT_FALSE(bench.controller.IsPresent());
}

TEST(EmulatedController, LoaderStoresBlocksAndBootsTheImageAfterTheQuietPeriod) {
  ControllerConfig config = InMode(ControllerMode::Loader);
  config.quietBootMs = 3000;
  config.restartAwayMs = 500;
  Bench bench(config);
  const std::vector<std::uint8_t> image = VersionedImage(70, 0x0123);
  // The 70 bytes go out as blocks of 32, 32 and 6; the last is sent at its real length, so the
  // flash must end up equal to the image without padding.
  for (std::size_t at = 0; at < image.size(); at += 32) {
    const std::size_t n = std::min<std::size_t>(32, image.size() - at);
    const auto reply =
        bench.Exchange(Request(kImageWrite, static_cast<std::uint16_t>(at),
                               std::vector<std::uint8_t>(image.begin() + at, image.begin() + at + n)));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[kPacketCommand], 0xFF);
    // Each step is far below the quiet period of 3000 ms, and each write starts that period anew,
    // so the loader does not boot in the middle of the transfer.
    bench.now += 100;
  }
  EXPECT_EQ(bench.controller.FlashImage(), image);

  // The loop also advances the clock after the final block, which is taken back here. The writes
  // fall at 1000, 1100 and 1200, so the quiet period ends at 4200 and the application is back at
  // 4700.
  const std::uint32_t lastWrite = bench.now - 100;
  bench.now = lastWrite + 2999;
  EXPECT_EQ(bench.controller.Mode(), ControllerMode::Loader);
  EXPECT_TRUE(bench.controller.IsPresent());
  bench.now = lastWrite + 3000;
  EXPECT_FALSE(bench.controller.IsPresent());
  bench.now = lastWrite + 3500;
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_EQ(bench.controller.Mode(), ControllerMode::Application);
  // The version now comes from the image that was written, which shows that the loader booted the
  // flash.
  EXPECT_EQ(bench.controller.CurrentInfo().ApplicationVersion(), 0x0123);
}

struct ResetCase {
  const char* name;
  ControllerMode mode;
  std::uint16_t versionAfter;
};

void PrintTo(const ResetCase& c, std::ostream* out) {
  *out << c.name;
}

class ResetCommand : public testing::TestWithParam<ResetCase> {};

TEST_P(ResetCommand, AcknowledgesThenRestartsTheApplication) {
  ControllerConfig config = InMode(GetParam().mode);
  config.applicationVersion = 100;
  config.restartAwayMs = 1000;
  Bench bench(config);
  if (GetParam().mode == ControllerMode::Loader) {
    // The first two image bytes hold the version, low byte first: 0x2C, 0x01 is 0x012C, or 300. It
    // differs from the configured 100, so the version read after the restart tells which
    // application was started.
    ASSERT_TRUE(bench.Exchange(Request(kImageWrite, 0, {0x2C, 0x01})));
  }
  const auto reply = bench.Exchange(Request(kReset, 0));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[kPacketCommand], 0xFF);
  // The clock has not moved since the request: fetching the acknowledgement is enough to take the
  // controller off the bus.
  EXPECT_FALSE(bench.controller.IsPresent());
  bench.now += 1000;
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_EQ(bench.controller.Mode(), ControllerMode::Application);
  EXPECT_EQ(bench.controller.CurrentInfo().ApplicationVersion(), GetParam().versionAfter);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResetCommand,
                         testing::Values(ResetCase{"Application", ControllerMode::Application, 100},
                                         ResetCase{"LoaderBootsTheFlash", ControllerMode::Loader, 300}),
                         testing::PrintToStringParamName());

TEST(EmulatedController, FaultsHitOnlyTheirReportAndUnplugsLastUntilPlug) {
  Bench bench;
  // Faults are numbered by SET report, counting from 1. Report 1 is answered normally, report 2
  // gets the error status, and report 3 is taken before the controller disappears, so its GET
  // fails.
  bench.controller.InjectFault(2, ReportFault::StatusResultError);
  bench.controller.InjectFault(3, ReportFault::UnplugAfter);

  EXPECT_EQ((*bench.Exchange(Request(CommandReadInfo, 0)))[kPacketCommand], 0x81);
  EXPECT_EQ((*bench.Exchange(Request(CommandReadInfo, 0)))[kPacketCommand], 0xFD);
  const std::uint32_t generation = bench.controller.Generation();
  EXPECT_FALSE(bench.Exchange(Request(CommandReadInfo, 0)));
  EXPECT_EQ(bench.controller.ReceivedReports().size(), 3u) << "taken before leaving";
  // However much time passes, this unplug does not end by itself; only Plug brings the controller
  // back.
  bench.now += 100000;
  EXPECT_FALSE(bench.controller.IsPresent());

  bench.controller.Plug();
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_NE(bench.controller.Generation(), generation);
  EXPECT_EQ((*bench.Exchange(Request(CommandReadInfo, 0)))[kPacketCommand], 0x81);

  // The count carries on across the unplug: the read after Plug was report 4, so the next request
  // is number 5. It is lost before being taken, which leaves the received reports at 4.
  bench.controller.InjectFault(5, ReportFault::UnplugBefore);
  EXPECT_FALSE(bench.controller.HandleSetFeature(Request(CommandReadInfo, 0)));
  EXPECT_EQ(bench.controller.ReceivedReports().size(), 4u) << "not taken";
  EXPECT_FALSE(bench.controller.IsPresent());
}

// Image-write faults count image writes only, the configured ones included; a refused or dropped write is
// not stored, and a timed unplug ends with the controller back in the firmware it had.
TEST(EmulatedController, ImageWriteFaultsCountImageWritesAndTimedUnplugsEnd) {
  ControllerConfig config = InMode(ControllerMode::Loader);
  // The configured fault and the two injected below share one count: write 1 is stored, 2 is
  // dropped, 3 is refused and 4 unplugs the controller for 300 ms.
  config.imageWriteFaults = {{2, ReportFault::DropWrite, kUnplugUntilPlug}};
  Bench bench(config);
  bench.controller.InjectImageWriteFault({3, ReportFault::StatusParamError, kUnplugUntilPlug});
  bench.controller.InjectImageWriteFault({4, ReportFault::UnplugBefore, 300});
  const std::vector<std::uint8_t> block(32, 0xAB);

  EXPECT_EQ((*bench.Exchange(Request(kImageWrite, 0, block)))[kPacketCommand], kStatusDone);
  EXPECT_EQ((*bench.Exchange(Request(CommandReadInfo, 0)))[kPacketCommand], 0x81) << "reads are not counted";
  EXPECT_EQ((*bench.Exchange(Request(kImageWrite, 32, block), 50))[kPacketCommand], 0) << "dropped: no reply";
  EXPECT_EQ((*bench.Exchange(Request(kImageWrite, 64, block)))[kPacketCommand], kStatusParamError);
  EXPECT_EQ(bench.controller.FlashImage(), block) << "neither the dropped nor the refused write is stored";
  // Faults 2 and 3 are used up; the one for write 4 is left.
  EXPECT_EQ(bench.controller.PendingImageWriteFaults(), 1u);

  const std::uint32_t generation = bench.controller.Generation();
  // This is write 4. The SET fails, yet the fault is spent, so the same block goes through once
  // the controller is back.
  EXPECT_FALSE(bench.controller.HandleSetFeature(Request(kImageWrite, 32, block)));
  EXPECT_EQ(bench.controller.PendingImageWriteFaults(), 0u);
  bench.now += 299;
  EXPECT_FALSE(bench.controller.IsPresent());
  bench.now += 1;
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_NE(bench.controller.Generation(), generation);
  EXPECT_EQ(bench.controller.Mode(), ControllerMode::Loader);
  EXPECT_EQ((*bench.Exchange(Request(kImageWrite, 32, block)))[kPacketCommand], kStatusDone);
}

// A transfer that starts again at offset 0 erases what the loader held; told to keep its flash, it keeps the
// union of every write.
TEST(EmulatedController, LoaderErasesItsFlashWhenATransferStartsAtOffsetZero) {
  for (const bool erase : {true, false}) {
    ControllerConfig config = InMode(ControllerMode::Loader);
    config.eraseOnTransferStart = erase;
    Bench bench(config);
    const std::vector<std::uint8_t> first(32, 0x11);
    const std::vector<std::uint8_t> second(32, 0x22);
    ASSERT_TRUE(bench.Exchange(Request(kImageWrite, 0, first)));
    ASSERT_TRUE(bench.Exchange(Request(kImageWrite, 32, first)));
    ASSERT_TRUE(bench.Exchange(Request(kImageWrite, 0, second)));

    // With erasing, the third write leaves just its own 32 bytes. Without it, that write replaces
    // the first block and the old block at offset 32 survives, giving 64 bytes: 32 of 0x22, then
    // 32 of 0x11.
    std::vector<std::uint8_t> expected = second;
    if (!erase) {
      expected.insert(expected.end(), first.begin(), first.end());
    }
    EXPECT_EQ(bench.controller.FlashImage(), expected) << (erase ? "erasing" : "keeping");
  }
}

enum class Sent { WholeFile, AllButTheLastBlock, WholeFileForAnyController };
// What ends the transfer: no further writes for the whole quiet period, or an explicit reset
// command.
enum class Trigger { QuietTime, Reset };

struct BootCase {
  const char* name;
  BootCheck check;
  Sent sent;
  Trigger trigger;
  ControllerMode modeAfter;
};

void PrintTo(const BootCase& c, std::ostream* out) {
  *out << c.name;
}

class LoaderBoot : public testing::TestWithParam<BootCase> {};

// The transfer as the update sends it: the image, the file's checksum and 30 zero bytes, in blocks of 32.
TEST_P(LoaderBoot, StartsTheApplicationAsItsModelSays) {
  const BootCase& c = GetParam();
  ControllerConfig config = InMode(ControllerMode::Loader);
  config.bootCheck = c.check;
  config.quietBootMs = 3000;
  config.restartAwayMs = 500;
  Bench bench(config);
  UpdateFileBuilder file = UpdateFileBuilder::ForVersion(0x0123, 100);
  // A serial number of 0 marks a file for any controller; otherwise the file carries the number of
  // the controller under test.
  file.serialNumber = c.sent == Sent::WholeFileForAnyController ? 0 : config.serialNumber;
  std::vector<std::uint8_t> transfer = file.Build();
  // The first 8 bytes of the built file are not sent, so the image starts at offset 0 of the
  // transfer.
  transfer.erase(transfer.begin(), transfer.begin() + 8);
  transfer.resize(transfer.size() + 30, 0);
  // Leaving out the last 32 bytes removes the 30 zeros and also the 2 bytes before them, so the
  // loader misses part of the file itself and not just padding.
  const std::size_t end = c.sent == Sent::AllButTheLastBlock ? transfer.size() - 32 : transfer.size();
  // The clock stands still during the whole transfer, so the quiet period counts from the present
  // time.
  for (std::size_t at = 0; at < end; at += 32) {
    const std::size_t n = std::min<std::size_t>(32, end - at);
    ASSERT_TRUE(
        bench.Exchange(Request(kImageWrite, static_cast<std::uint16_t>(at),
                               std::vector<std::uint8_t>(transfer.begin() + at, transfer.begin() + at + n))));
  }

  // A reset takes the controller off the bus even when the boot check fails; the check only
  // decides which firmware returns after the 500 ms.
  if (c.trigger == Trigger::Reset) {
    ASSERT_TRUE(bench.Exchange(Request(kReset, 0)));
    EXPECT_FALSE(bench.controller.IsPresent()) << "a reset restarts it either way";
    bench.now += 500;
  } else {
    bench.now += 3000;
    // Only a boot causes a restart here. A loader that rejects its image never leaves the bus when
    // the quiet period ends, so in that case there is no delay to wait for.
    if (c.modeAfter == ControllerMode::Application) {
      EXPECT_FALSE(bench.controller.IsPresent()) << "restarting into the application";
      bench.now += 500;
    }
  }
  EXPECT_TRUE(bench.controller.IsPresent());
  EXPECT_EQ(bench.controller.Mode(), c.modeAfter);
  // More than three further quiet periods pass, so a loader that merely booted late would show up
  // here.
  bench.now += 10000;
  EXPECT_EQ(bench.controller.Mode(), c.modeAfter) << "and stays there";
  if (c.modeAfter == ControllerMode::Application) {
    EXPECT_EQ(bench.controller.CurrentInfo().ApplicationVersion(), 0x0123);
  }
}

// The same incomplete transfer boots with no check and is held back by the checksum check. With
// that check, quiet time and reset lead to the same firmware for the same data.
INSTANTIATE_TEST_SUITE_P(
    Models, LoaderBoot,
    testing::Values(BootCase{"WhateverArrivedBootsAnIncompleteImage", BootCheck::None,
                             Sent::AllButTheLastBlock, Trigger::QuietTime, ControllerMode::Application},
                    BootCase{"ChecksumBootsTheWholeFile", BootCheck::Checksum, Sent::WholeFile,
                             Trigger::QuietTime, ControllerMode::Application},
                    BootCase{"ChecksumBootsAFileForAnyController", BootCheck::Checksum,
                             Sent::WholeFileForAnyController, Trigger::QuietTime,
                             ControllerMode::Application},
                    BootCase{"ChecksumStaysWithoutTheLastBlock", BootCheck::Checksum,
                             Sent::AllButTheLastBlock, Trigger::QuietTime, ControllerMode::Loader},
                    BootCase{"ChecksumResetBootsTheWholeFile", BootCheck::Checksum, Sent::WholeFile,
                             Trigger::Reset, ControllerMode::Application},
                    BootCase{"ChecksumResetStaysWithoutTheLastBlock", BootCheck::Checksum,
                             Sent::AllButTheLastBlock, Trigger::Reset, ControllerMode::Loader}),
    testing::PrintToStringParamName());

}  // namespace
