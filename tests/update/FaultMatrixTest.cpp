// Every fault the controller can show, at the hand-over write and at the first, a middle and the last block
// of the transfer, against a controller in its loader and against applications with each way of handing
// over. Whatever happens, the notice shows exactly when the flash holds the image, its checksum and the 30
// zero bytes; otherwise the firmware message shows. Faults that pass (lost or mangled replies, failed
// reports, a short unplug) end in a complete update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

// 1000 bytes: the transfer of L + 32 bytes is 32 blocks of 32 and a last one of 8.
constexpr std::size_t kImageLength = 1000;
constexpr std::uint32_t kTransferBlocks = (kImageLength + 32 + 31) / 32;

struct MatrixController {
  const char* name;
  ControllerConfig config;
};

std::vector<MatrixController> Controllers() {
  return {
      {"Loader", Loader(100)},
      {"AppRefuses", Application(HandoverStyle::Refuse, 1500)},
      {"AppDrops", Application(HandoverStyle::Drop, 1500)},
      {"AppAcksRestarts0ms", Application(HandoverStyle::Acknowledge, 0)},
      {"AppAcksRestarts1500ms", Application(HandoverStyle::Acknowledge, 1500)},
  };
}

struct MatrixFault {
  const char* name;
  ReportFault kind;
  std::uint32_t unplugMs;
};

// A single one of these ends in a complete update wherever it strikes.
constexpr MatrixFault kPassingFaults[] = {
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

// The image write a position names, counted from 1 as the controller receives them: an application gets
// the hand-over write first.
std::uint32_t WriteNumber(Position position, bool application) {
  const std::uint32_t handOver = application ? 1 : 0;
  switch (position) {
    case Position::HandOver:
      return 1;
    case Position::FirstBlock:
      return handOver + 1;
    case Position::MiddleBlock:
      return handOver + 1 + kTransferBlocks / 2;
    case Position::LastBlock:
      return handOver + kTransferBlocks;
  }
  return 0;
}

struct CaseResult {
  bool noticed;
  bool complete;
};

CaseResult RunCase(const ControllerConfig& config, const ImageWriteFault* fault) {
  UpdateRig rig(config);
  rig.Connect();
  if (fault != nullptr) {
    rig.controller.InjectImageWriteFault(*fault);
  }
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  const UpdateOutcome outcome = RunUpdate();
  EXPECT_EQ(rig.controller.PendingImageWriteFaults(), 0u) << "the fault struck";

  const CaseResult result{!rig.env.shell.notices.empty(),
                          rig.controller.FlashImage() == ExpectedFlash(file.Build())};
  EXPECT_EQ(result.noticed, result.complete) << "the notice shows exactly for a complete flash";
  if (result.noticed) {
    EXPECT_EQ(outcome, UpdateOutcome::Done);
    EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
    EXPECT_EQ(rig.env.shell.notices.size(), 1u);
  } else {
    EXPECT_EQ(outcome, UpdateOutcome::TransferFailed);
    EXPECT_EQ(rig.env.shell.BoxTexts().size(), 1u);
    for (const std::string& text : rig.env.shell.BoxTexts()) {
      EXPECT_THAT(text, StartsWith("Failed to update the firmware\n"));
    }
  }
  return result;
}

TEST(FaultMatrix, TheNoticeShowsExactlyForACompleteFlash) {
  int cases = 0;
  int noticesIncomplete = 0;
  int errorsComplete = 0;
  int passingFaults = 0;
  int passingFaultsSurvived = 0;
  for (const MatrixController& controller : Controllers()) {
    const bool application = controller.config.mode == ControllerMode::Application;
    {
      SCOPED_TRACE(std::string(controller.name) + "/NoFault");
      const CaseResult result = RunCase(controller.config, nullptr);
      ++cases;
      EXPECT_TRUE(result.noticed) << "updates on the first attempt";
    }
    for (const Position position :
         {Position::HandOver, Position::FirstBlock, Position::MiddleBlock, Position::LastBlock}) {
      if (position == Position::HandOver && !application) {
        continue;
      }
      const auto caseName = [&](const MatrixFault& fault) {
        return std::string(controller.name) + "/" + fault.name + "At" + PositionName(position);
      };
      const auto run = [&](const MatrixFault& fault) {
        SCOPED_TRACE(caseName(fault));
        const ImageWriteFault injected{WriteNumber(position, application), fault.kind, fault.unplugMs};
        const CaseResult result = RunCase(controller.config, &injected);
        ++cases;
        noticesIncomplete += result.noticed && !result.complete ? 1 : 0;
        errorsComplete += !result.noticed && result.complete ? 1 : 0;
        return result;
      };
      for (const MatrixFault& fault : kPassingFaults) {
        const CaseResult result = run(fault);
        ++passingFaults;
        passingFaultsSurvived += result.noticed ? 1 : 0;
        EXPECT_TRUE(result.noticed) << caseName(fault)
                                    << ": a single passing fault ends in a complete update";
      }
      for (const MatrixFault& fault : kStoppingFaults) {
        run(fault);
      }
    }
  }
  std::cout << "fault matrix: " << cases << " cases, " << noticesIncomplete
            << " notices with an incomplete flash, " << errorsComplete
            << " error boxes with a complete flash, " << passingFaultsSurvived << " of " << passingFaults
            << " passing faults survived\n";
  EXPECT_EQ(noticesIncomplete, 0);
  EXPECT_EQ(errorsComplete, 0);
}

// A refusal of a transfer block is the controller's answer: the update stops with its text at once, without
// sending the block again or looking for the controller.
TEST(FaultMatrix, ARefusedBlockEndsTheUpdateWithItsText) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({3, ReportFault::StatusResultError, 0});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(203, kImageLength)));
  const int clearsBefore = rig.env.shell.logClears;

  EXPECT_EQ(RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ::testing::ElementsAre("Failed to update the firmware\nFailed result"));
  EXPECT_EQ(rig.ImageWrites().size(), 3u);
  EXPECT_EQ(rig.env.shell.logClears, clearsBefore + 1) << "no reconnection was waited for";
}

// A loader that starts its application right after the last block, without answering it: the application
// running the file's version shows that the block arrived.
TEST(FaultMatrix, AnApplicationStartedOnTheLastBlockCompletesTheUpdate) {
  ControllerConfig config = Loader(100);
  config.quietBootMs = 200;
  config.restartAwayMs = 300;
  UpdateRig rig(config);
  rig.Connect();
  rig.controller.InjectImageWriteFault({kTransferBlocks, ReportFault::NoReply, 0});
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(RunUpdate(), UpdateOutcome::Done);

  EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  EXPECT_EQ(rig.controller.CurrentInfo().ApplicationVersion(), 203);
}

// The same with an application of another version: the block cannot be shown to have arrived.
TEST(FaultMatrix, AnApplicationOfAnotherVersionAfterTheLastBlockIsNoProof) {
  ControllerConfig config = Loader(100);
  config.quietBootMs = 200;
  config.restartAwayMs = 300;
  UpdateRig rig(config);
  rig.Connect();
  // The last block never arrives, and the flash starts with another version.
  rig.controller.InjectImageWriteFault({kTransferBlocks, ReportFault::DropWrite, 0});
  UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, kImageLength);
  file.image[0] = 0x02;
  file.image[1] = 0x01;
  rig.Choose(rig.Write("fw.LDR", file));

  RunUpdate();

  EXPECT_EQ(rig.controller.CurrentInfo().ApplicationVersion(), 0x0102);
  // The application is handed over again and the transfer starts afresh from offset 0.
  EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
  EXPECT_EQ(rig.env.shell.notices.size(), 1u);
}

// The controller does not come back from an unplug: the firmware message names the missing controller.
TEST(FaultMatrix, AControllerThatNeverReturnsGetsTheDisconnectedText) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.controller.InjectImageWriteFault({10, ReportFault::UnplugBefore, kUnplugUntilPlug});
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(203, kImageLength)));

  EXPECT_EQ(RunUpdate(), UpdateOutcome::TransferFailed);

  EXPECT_THAT(rig.env.shell.BoxTexts(),
              ::testing::ElementsAre("Failed to update the firmware\nController is disconnected"));
}

}  // namespace
