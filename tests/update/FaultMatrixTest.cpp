// Every fault the controller can show, alone at the hand-over write and at the first, a middle and the last
// block of the transfer, and several in one update; against a controller in its loader and against
// applications with each way of handing over; at every pairing of restart and quiet-boot times; for both
// loader models (booting whatever arrived, or only with a matching checksum); and for image lengths that put
// the file's checksum at the start, the middle and the end of a block. Then the same again, at fewer timings,
// beside a neighbour on the bus (another controller in its loader or its application, one plugged in during
// the update, one with the target's serial number on another port) and with a target that comes back from
// its first restart as another unit. Whatever happens:
// - the notice shows only with the flash exact (the image, its checksum and the 30 zero bytes);
// - "written, not confirmed" only with every block but the last in the flash;
// - an error box over an exact flash is a false alarm;
// - nothing is written to a neighbour, nor to the target once it is another unit;
// - a single transient fault (lost or mangled reply, failed report, a short unplug) ends in a complete
// update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr std::uint16_t kFileVersion = 203;
constexpr const char* kFirmwareMessage = "Failed to update the firmware\n";
constexpr const char* kNotConfirmedMessage = "The controller did not confirm the end of the transfer";

struct MatrixController {
  const char* name;
  ControllerMode mode;
  HandoverStyle handover;
};

constexpr MatrixController kControllers[] = {
    {"Loader", ControllerMode::Loader, HandoverStyle::Acknowledge},
    {"AppRefuses", ControllerMode::Application, HandoverStyle::Refuse},
    {"AppDrops", ControllerMode::Application, HandoverStyle::Drop},
    {"AppAcks", ControllerMode::Application, HandoverStyle::Acknowledge},
};

constexpr std::uint32_t kRestartTimes[] = {0, 300, 2500};
constexpr std::uint32_t kQuietBootTimes[] = {50, 300, 800, 1000, 3000};
// The timings that the neighbour axis runs at: a restart at once and a slow one, a quick and a slow boot.
constexpr std::uint32_t kNeighbourRestartTimes[] = {0, 2500};
constexpr std::uint32_t kNeighbourQuietBootTimes[] = {300, 3000};

enum class Neighbour { None, InLoader, InApplication, PluggedInDuring, SameSerialOtherPort, TargetChanges };

struct NeighbourKind {
  const char* name;
  Neighbour kind;
};

constexpr NeighbourKind kNeighbours[] = {
    {"NextToALoader", Neighbour::InLoader},
    {"NextToAnApplication", Neighbour::InApplication},
    {"NeighbourPluggedInDuring", Neighbour::PluggedInDuring},
    {"NextToItsSerialOnAnotherPort", Neighbour::SameSerialOtherPort},
    {"TargetBackAsAnotherUnit", Neighbour::TargetChanges},
};

struct MatrixFault {
  const char* name;
  ReportFault kind;
  std::uint32_t unplugMs;
};

// A single one of these ends in a complete update wherever it strikes.
constexpr MatrixFault kTransientFaults[] = {
    {"LostReply", ReportFault::NoReply, 0},
    {"DroppedWrite", ReportFault::DropWrite, 0},
    {"BadChecksum", ReportFault::BadChecksum, 0},
    {"Length33", ReportFault::Length33, 0},
    {"WrongOffset", ReportFault::WrongOffset, 0},
    {"WrongEcho", ReportFault::WrongEcho, 0},
    {"WrongReportId", ReportFault::WrongReportId, 0},
    {"SendFails", ReportFault::FailSend, 0},
    {"GetFails", ReportFault::FailGet, 0},
    {"Unplug300ms", ReportFault::UnplugBefore, 300},
    {"UnplugAfter300ms", ReportFault::UnplugAfter, 300},
};

// These may end the update, depending on where they strike.
constexpr MatrixFault kStoppingFaults[] = {
    {"Refused0xFE", ReportFault::StatusParamError, 0},
    {"Failed0xFD", ReportFault::StatusResultError, 0},
    {"UnpluggedForGood", ReportFault::UnplugBefore, kUnplugUntilPlug},
    {"UnpluggedForGoodAfter", ReportFault::UnplugAfter, kUnplugUntilPlug},
};

enum class Position { HandOver, FirstBlock, MiddleBlock, LastBlock };

const char* PositionName(Position position) {
  switch (position) {
    case Position::HandOver:
      return "HandOver";
    case Position::FirstBlock:
      return "FirstBlock";
    case Position::MiddleBlock:
      return "MiddleBlock";
    case Position::LastBlock:
      return "LastBlock";
  }
  return "?";
}

// One fault of several, on the image write `after` writes past the one a position names in the first pass:
// the repeat of a block, or the first write of the next pass.
struct FaultAt {
  Position position;
  std::uint32_t after;
  ReportFault kind;
  std::uint32_t unplugMs;
};

struct MultiFault {
  const char* name;
  bool needsHandOver;
  std::vector<FaultAt> faults;
};

std::vector<MultiFault> MultiFaults() {
  return {
      {"DroppedLastThenRefused",
       false,
       {{Position::LastBlock, 0, ReportFault::DropWrite, 0},
        {Position::LastBlock, 1, ReportFault::StatusParamError, 0}}},
      {"DroppedLastThenFailed",
       false,
       {{Position::LastBlock, 0, ReportFault::DropWrite, 0},
        {Position::LastBlock, 1, ReportFault::StatusResultError, 0}}},
      {"DroppedLastTwice",
       false,
       {{Position::LastBlock, 0, ReportFault::DropWrite, 0},
        {Position::LastBlock, 1, ReportFault::DropWrite, 0}}},
      {"DroppedLastThrice",
       false,
       {{Position::LastBlock, 0, ReportFault::DropWrite, 0},
        {Position::LastBlock, 1, ReportFault::DropWrite, 0},
        {Position::LastBlock, 2, ReportFault::DropWrite, 0}}},
      {"LostLastThenUnpluggedForGood",
       false,
       {{Position::LastBlock, 0, ReportFault::NoReply, 0},
        {Position::LastBlock, 1, ReportFault::UnplugBefore, kUnplugUntilPlug}}},
      {"HandOverLostThenMiddleLost",
       true,
       {{Position::HandOver, 0, ReportFault::NoReply, 0},
        {Position::MiddleBlock, 0, ReportFault::NoReply, 0}}},
      {"HandOverDroppedThenLastDropped",
       true,
       {{Position::HandOver, 0, ReportFault::DropWrite, 0},
        {Position::LastBlock, 1, ReportFault::DropWrite, 0}}},
      {"UnplugThenDroppedBlock",
       false,
       {{Position::MiddleBlock, 0, ReportFault::UnplugBefore, 300},
        {Position::MiddleBlock, 1, ReportFault::DropWrite, 0}}},
      {"UnplugAfterLastThenDropped",
       false,
       {{Position::LastBlock, 0, ReportFault::UnplugAfter, 300},
        {Position::LastBlock, 1, ReportFault::DropWrite, 0}}},
      {"LastStoredAnswerLostThenRefused",
       false,
       {{Position::LastBlock, 0, ReportFault::NoReply, 0},
        {Position::LastBlock, 1, ReportFault::NoReply, 0},
        {Position::LastBlock, 2, ReportFault::NoReply, 0},
        {Position::LastBlock, 3, ReportFault::StatusParamError, 0}}},
  };
}

// The loader model and the image length of one instance of the matrix.
struct MatrixCase {
  const char* name;
  BootCheck bootCheck;
  std::size_t imageLength;
};

void PrintTo(const MatrixCase& c, std::ostream* out) {
  *out << c.name;
}

std::uint32_t TransferBlocks(std::size_t imageLength) {
  return static_cast<std::uint32_t>((imageLength + 32 + 31) / 32);
}

// The image write a position names, counted from 1 as the controller receives them: an application gets the
// hand-over write first.
std::uint32_t WriteNumber(Position position, bool application, std::uint32_t blocks) {
  const std::uint32_t handOver = application ? 1 : 0;
  switch (position) {
    case Position::HandOver:
      return 1;
    case Position::FirstBlock:
      return handOver + 1;
    case Position::MiddleBlock:
      return handOver + 1 + blocks / 2;
    case Position::LastBlock:
      return handOver + blocks;
  }
  return 0;
}

struct Tally {
  int cases = 0;
  int falseSuccesses = 0;    // the notice over an incomplete flash
  int falseUnconfirmed = 0;  // "written, not confirmed" with a block before the last missing
  int falseAlarms = 0;       // the firmware message over an exact flash
  int unconfirmed = 0;       // "written, not confirmed" outcomes
  int transientFaults = 0;
  int transientSurvived = 0;
  int foreignWrites = 0;  // cases with an image write or reset taken by another unit than the target
};

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {
 protected:
  void SetUp() override {
    file_ = UpdateFileBuilder::ForVersion(kFileVersion, GetParam().imageLength);
    const std::vector<std::uint8_t> bytes = file_.Build();
    expected_ = ExpectedFlash(bytes);
    path_ =
        (std::filesystem::path(::testing::TempDir()) /
         (std::string("matrix-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".LDR"))
            .string();
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    ASSERT_TRUE(WriteFileBytes(path_, bytes));
  }

  void TearDown() override { std::filesystem::remove(path_); }

  // Runs one update with these faults beside `neighbour` and checks the invariant; true when the notice
  // showed.
  bool RunCase(ControllerConfig config, const std::vector<ImageWriteFault>& faults, bool mustStrike,
               Neighbour neighbour = Neighbour::None) {
    if (neighbour == Neighbour::TargetChanges) {
      config.changeOnRestart.restart = 1;
      config.changeOnRestart.serialNumber = config.serialNumber + 1;
    }
    UpdateRig rig(config);
    EmulatedController* other = AddNeighbour(rig, neighbour, config);
    rig.Connect();
    for (const ImageWriteFault& fault : faults) {
      rig.controller.InjectImageWriteFault(fault);
    }
    rig.Choose(path_);

    const UpdateOutcome outcome = rig.RunUpdate();
    if (mustStrike) {
      EXPECT_EQ(rig.controller.PendingImageWriteFaults(), 0u) << "the fault struck";
    }

    const bool foreign =
        rig.controller.Traffic().writesWhileChanged != 0 ||
        (other != nullptr && other->Traffic().writesWhileChanged + CommandsTaken(*other) != 0);
    tally_.foreignWrites += foreign ? 1 : 0;
    EXPECT_FALSE(foreign) << "no other unit than the target is written";
    const std::vector<std::uint8_t> flash = rig.controller.FlashImage();
    const bool exact = flash == expected_;
    const std::vector<std::string> boxes = rig.env.shell.BoxTexts();
    const bool noticed = !rig.env.shell.notices.empty();
    ++tally_.cases;
    switch (outcome) {
      case UpdateOutcome::Done:
        EXPECT_TRUE(noticed);
        EXPECT_THAT(boxes, IsEmpty());
        tally_.falseSuccesses += exact ? 0 : 1;
        EXPECT_TRUE(exact) << "the notice shows only over an exact flash";
        break;
      case UpdateOutcome::WrittenNotConfirmed: {
        ++tally_.unconfirmed;
        EXPECT_FALSE(noticed);
        EXPECT_THAT(boxes, ElementsAre(StartsWith(kNotConfirmedMessage)));
        const std::size_t lastBlockStart = (TransferBlocks(GetParam().imageLength) - 1) * 32;
        const bool allButLast =
            flash.size() >= lastBlockStart &&
            std::equal(expected_.begin(), expected_.begin() + lastBlockStart, flash.begin());
        tally_.falseUnconfirmed += allButLast ? 0 : 1;
        EXPECT_TRUE(allButLast) << "every block but the last is in the flash";
        break;
      }
      case UpdateOutcome::TransferFailed:
        EXPECT_FALSE(noticed);
        EXPECT_THAT(boxes, ElementsAre(StartsWith(kFirmwareMessage)));
        tally_.falseAlarms += exact ? 1 : 0;
        break;
      default:
        ADD_FAILURE() << "unexpected outcome " << static_cast<int>(outcome);
    }
    return outcome == UpdateOutcome::Done;
  }

  void Report() const {
    std::cout << "fault matrix " << GetParam().name << ": " << tally_.cases << " cases, "
              << tally_.falseSuccesses << " false successes, " << tally_.falseUnconfirmed
              << " unconfirmed with a block before the last missing, " << tally_.falseAlarms
              << " false alarms, " << tally_.foreignWrites << " writes to another unit, "
              << tally_.unconfirmed << " written but not confirmed, " << tally_.transientSurvived << " of "
              << tally_.transientFaults << " transient single faults survived\n";
  }

  // The image writes and resets a controller took.
  static std::size_t CommandsTaken(EmulatedController& controller) {
    std::size_t taken = 0;
    for (const CommandPacket& report : controller.ReceivedReports()) {
      const std::uint8_t command = report[kPacketCommand] & static_cast<std::uint8_t>(~kWriteFlag);
      taken += command == CommandWriteImage || command == CommandReset ? 1 : 0;
    }
    return taken;
  }

  static EmulatedController* AddNeighbour(UpdateRig& rig, Neighbour neighbour,
                                          const ControllerConfig& target) {
    ControllerConfig config = Loader(100);
    config.serialNumber = target.serialNumber + 2;
    config.restartAwayMs = 300;
    config.quietBootMs = 800;
    switch (neighbour) {
      case Neighbour::None:
      case Neighbour::TargetChanges:
        return nullptr;
      case Neighbour::InLoader:
        break;
      case Neighbour::InApplication:
        config.mode = ControllerMode::Application;
        break;
      case Neighbour::PluggedInDuring:
        config.plugInAfterMs = 600;
        break;
      case Neighbour::SameSerialOtherPort:
        config.serialNumber = target.serialNumber;
        break;
    }
    return &rig.Add(config);
  }

  void RunMatrix(const std::vector<std::uint32_t>& restartTimes,
                 const std::vector<std::uint32_t>& quietBootTimes, const NeighbourKind& neighbour);

  UpdateFileBuilder file_;
  std::vector<std::uint8_t> expected_;
  std::string path_;
  Tally tally_;
};

ControllerConfig MatrixConfig(const MatrixController& controller, std::uint32_t restartMs,
                              std::uint32_t quietMs, BootCheck bootCheck) {
  ControllerConfig config =
      controller.mode == ControllerMode::Loader ? Loader(100) : Application(controller.handover, restartMs);
  config.restartAwayMs = restartMs;
  config.quietBootMs = quietMs;
  config.bootCheck = bootCheck;
  return config;
}

// Every controller, fault and position at each pairing of these times, beside `neighbour`.
void FaultMatrix::RunMatrix(const std::vector<std::uint32_t>& restartTimes,
                            const std::vector<std::uint32_t>& quietBootTimes,
                            const NeighbourKind& neighbour) {
  const std::uint32_t blocks = TransferBlocks(GetParam().imageLength);
  const std::vector<MultiFault> multiFaults = MultiFaults();
  // A target that becomes another unit at its first restart may fail wherever a restart comes.
  const bool mustComplete = neighbour.kind != Neighbour::TargetChanges;
  for (const MatrixController& controller : kControllers) {
    const bool application = controller.mode == ControllerMode::Application;
    for (const std::uint32_t restartMs : restartTimes) {
      for (const std::uint32_t quietMs : quietBootTimes) {
        const ControllerConfig config = MatrixConfig(controller, restartMs, quietMs, GetParam().bootCheck);
        const std::string timing = std::string(neighbour.name) + "/" + controller.name + "/Restart" +
                                   std::to_string(restartMs) + "ms/Boot" + std::to_string(quietMs) + "ms/";
        {
          SCOPED_TRACE(timing + "NoFault");
          const bool done = RunCase(config, {}, false, neighbour.kind);
          EXPECT_TRUE(done || !mustComplete) << "updates without a fault";
        }
        for (const Position position :
             {Position::HandOver, Position::FirstBlock, Position::MiddleBlock, Position::LastBlock}) {
          if (position == Position::HandOver && !application) {
            continue;
          }
          const std::uint32_t write = WriteNumber(position, application, blocks);
          for (const MatrixFault& fault : kTransientFaults) {
            SCOPED_TRACE(timing + fault.name + "At" + PositionName(position));
            const bool done =
                RunCase(config, {{write, fault.kind, fault.unplugMs}}, mustComplete, neighbour.kind);
            if (mustComplete) {
              ++tally_.transientFaults;
              tally_.transientSurvived += done ? 1 : 0;
              EXPECT_TRUE(done) << "a single transient fault ends in a complete update";
            }
          }
          for (const MatrixFault& fault : kStoppingFaults) {
            SCOPED_TRACE(timing + fault.name + "At" + PositionName(position));
            RunCase(config, {{write, fault.kind, fault.unplugMs}}, mustComplete, neighbour.kind);
          }
        }
        for (const MultiFault& multi : multiFaults) {
          if (multi.needsHandOver && !application) {
            continue;
          }
          SCOPED_TRACE(timing + multi.name);
          std::vector<ImageWriteFault> faults;
          for (const FaultAt& at : multi.faults) {
            faults.push_back(
                {WriteNumber(at.position, application, blocks) + at.after, at.kind, at.unplugMs});
          }
          RunCase(config, faults, false, neighbour.kind);
        }
      }
    }
  }
}

TEST_P(FaultMatrix, SuccessOnlyWithEveryBlockAcknowledged) {
  RunMatrix({std::begin(kRestartTimes), std::end(kRestartTimes)},
            {std::begin(kQuietBootTimes), std::end(kQuietBootTimes)}, {"Alone", Neighbour::None});
  for (const NeighbourKind& neighbour : kNeighbours) {
    RunMatrix({std::begin(kNeighbourRestartTimes), std::end(kNeighbourRestartTimes)},
              {std::begin(kNeighbourQuietBootTimes), std::end(kNeighbourQuietBootTimes)}, neighbour);
  }
  Report();
  EXPECT_EQ(tally_.falseSuccesses, 0);
  EXPECT_EQ(tally_.falseUnconfirmed, 0);
  EXPECT_EQ(tally_.falseAlarms, 0);
  EXPECT_EQ(tally_.foreignWrites, 0);
  EXPECT_EQ(tally_.transientSurvived, tally_.transientFaults);
}

// L % 32 = 0 puts the checksum at the start of the last block, 31 splits it over the last two, 30 ends a
// block with it, 1 puts it in the middle of the last block.
INSTANTIATE_TEST_SUITE_P(
    Models, FaultMatrix,
    ::testing::Values(MatrixCase{"BootsWhateverArrived_ChecksumStartsTheLastBlock", BootCheck::None, 992},
                      MatrixCase{"BootsWhateverArrived_ChecksumSplitOverTwoBlocks", BootCheck::None, 1023},
                      MatrixCase{"BootsWhateverArrived_ChecksumEndsABlock", BootCheck::None, 1022},
                      MatrixCase{"BootsWhateverArrived_ChecksumInsideTheLastBlock", BootCheck::None, 993},
                      MatrixCase{"BootsOnChecksum_ChecksumStartsTheLastBlock", BootCheck::Checksum, 992},
                      MatrixCase{"BootsOnChecksum_ChecksumSplitOverTwoBlocks", BootCheck::Checksum, 1023},
                      MatrixCase{"BootsOnChecksum_ChecksumEndsABlock", BootCheck::Checksum, 1022},
                      MatrixCase{"BootsOnChecksum_ChecksumInsideTheLastBlock", BootCheck::Checksum, 993}),
    ::testing::PrintToStringParamName());

constexpr std::size_t kImageLength = 1000;
constexpr std::uint32_t kTransferBlocks = (kImageLength + 32 + 31) / 32;

// A refusal of a transfer block is the controller's answer: the update stops with its text at once, without
// sending the block again or looking for the controller.
TEST(FaultMatrixCases, ARefusedBlockEndsTheUpdateWithItsText) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({3, ReportFault::StatusResultError, 0});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(kFileVersion, kImageLength)));
  const int clearsBefore = rig.env.shell.logClears;

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre("Failed to update the firmware\nFailed result"));
  EXPECT_EQ(rig.ImageWrites().size(), 3u);
  EXPECT_EQ(rig.env.shell.logClears, clearsBefore + 1) << "no reconnection was waited for";
}

// A loader that starts its application right after the last block, without answering it: the application
// running the file's version proves only that the first block arrived, so the application is handed over
// again and the whole image written anew.
TEST(FaultMatrixCases, AnApplicationStartedOnAnUnansweredLastBlockIsWrittenAgain) {
  ControllerConfig config = Loader(100);
  config.quietBootMs = 200;
  config.restartAwayMs = 300;
  UpdateRig rig(config);
  rig.Connect();
  rig.controller.InjectImageWriteFault({kTransferBlocks, ReportFault::NoReply, 0});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  // After the first pass: the application's hand-over, then a whole second pass from offset 0.
  const std::vector<CommandPacket> writes = rig.ImageWrites();
  ASSERT_GE(writes.size(), 2 * kTransferBlocks + 1);
  const std::size_t secondPass = writes.size() - kTransferBlocks;
  EXPECT_EQ(PacketOffset(writes[secondPass - 1]), 0) << "the hand-over";
  for (std::size_t i = 0; i < kTransferBlocks; ++i) {
    EXPECT_EQ(PacketOffset(writes[secondPass + i]), i * 32);
  }
}

// The last block dropped and the controller gone for good: every other block was acknowledged, so the update
// is written but not confirmed; no notice, a warning that asks for a repeat.
TEST(FaultMatrixCases, ALastBlockWithoutAnswerFromAControllerThatLeftIsNotConfirmed) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({kTransferBlocks, ReportFault::UnplugAfter, kUnplugUntilPlug});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(kFileVersion, kImageLength)));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::WrittenNotConfirmed);

  const RecordingShell& shell = rig.env.shell;
  EXPECT_THAT(shell.notices, IsEmpty());
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].kind, kBoxWarning | kBoxStatement);
  EXPECT_EQ(shell.boxes[0].text,
            "The controller did not confirm the end of the transfer: the last block may not have arrived.\n"
            "Repeat the update.");
}

// The same last block lost while the controller stays: it is sent again, and once it is acknowledged the
// update is done.
TEST(FaultMatrixCases, ALastBlockWhoseAnswerWasLostIsSentAgain) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({kTransferBlocks, ReportFault::NoReply, 0});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  EXPECT_EQ(rig.ImageWrites().size(), kTransferBlocks + 1);
}

// The controller does not come back from an unplug: the firmware message names the missing controller.
TEST(FaultMatrixCases, AControllerThatNeverReturnsGetsTheDisconnectedText) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({10, ReportFault::UnplugBefore, kUnplugUntilPlug});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(kFileVersion, kImageLength)));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ElementsAre("Failed to update the firmware\nController is disconnected\n"
                          "The controller with serial number 100200 did not come back"));
}

// The last block stored, its answer lost three times, then the first block of the next pass refused: the
// controller may hold the whole image, so the refusal is no firmware error; the next pass completes it.
TEST(FaultMatrixCases, ARefusalAfterALastBlockThatMayHaveArrivedIsNoFirmwareError) {
  ControllerConfig config = Loader(100);
  config.restartAwayMs = 300;
  config.quietBootMs = 5000;
  UpdateRig rig(config);
  rig.Connect();
  for (std::uint32_t write = kTransferBlocks; write < kTransferBlocks + 3; ++write) {
    rig.controller.InjectImageWriteFault({write, ReportFault::NoReply, 0});
  }
  rig.controller.InjectImageWriteFault({kTransferBlocks + 3, ReportFault::StatusParamError, 0});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
}

// An acknowledged hand-over to an application that restarts is waited out like a refused one: a later
// transient fault still has both restarts, and the update needs one pass.
TEST(FaultMatrixCases, AnAcknowledgedHandOverCostsNoRestart) {
  ControllerConfig config = Application(HandoverStyle::Acknowledge, 2500);
  config.quietBootMs = 800;
  UpdateRig rig(config);
  rig.Connect();
  // A lost reply on a middle block: the loader boots its application meanwhile, and the transfer starts again
  // after a second hand-over.
  rig.controller.InjectImageWriteFault({1 + kTransferBlocks / 2, ReportFault::NoReply, 0});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::Done);

  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  const RecordingShell& shell = rig.env.shell;
  EXPECT_EQ(shell.gaugeStarts, 2) << "one restart: the hand-overs cost none";
  EXPECT_THAT(shell.awaited,
              ElementsAre(AwaitedController::Loader, AwaitedController::Return, AwaitedController::Loader));
}

}  // namespace
