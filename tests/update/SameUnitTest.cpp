// An update writes the controller it started with and no other: beside a neighbour in its loader or its
// application, one plugged in meanwhile, one with the same serial number on another port, and when its own
// unit comes back as another or cannot be told from a twin.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::uint32_t kTarget = 7001;
constexpr std::uint16_t kFileVersion = 101;
constexpr std::size_t kImageLength = 480;

ControllerConfig Unit(std::uint32_t serial, ControllerMode mode) {
  ControllerConfig config;
  config.serialNumber = serial;
  config.mode = mode;
  config.restartAwayMs = 300;
  config.quietBootMs = 800;
  return config;
}

struct NeighbourCase {
  const char* name;
  ControllerConfig neighbour;
  std::uint32_t targetChangesTo;  // the target comes back from its hand-over with this serial (0: itself)
  UpdateOutcome outcome;
};

void PrintTo(const NeighbourCase& c, std::ostream* out) {
  *out << c.name;
}

ControllerConfig PluggedInLater() {
  ControllerConfig config = Unit(7002, ControllerMode::Loader);
  config.plugInAfterMs = 1000;
  return config;
}

class WithANeighbour : public testing::TestWithParam<NeighbourCase> {};

TEST_P(WithANeighbour, OnlyTheTargetIsWritten) {
  const NeighbourCase& c = GetParam();
  ControllerConfig target = Unit(kTarget, ControllerMode::Application);
  target.restartAwayMs = 2500;
  if (c.targetChangesTo != 0) {
    target.changeOnRestart.restart = 1;
    target.changeOnRestart.serialNumber = c.targetChangesTo;
  }
  UpdateRig rig(target);
  EmulatedController& neighbour = rig.Add(c.neighbour);
  rig.Connect();
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), c.outcome);

  EXPECT_THAT(ImageWrites(neighbour), IsEmpty()) << "the neighbour is never written";
  EXPECT_EQ(rig.controller.Traffic().writesWhileChanged, 0u) << "nor the target once it is another unit";
  if (c.outcome == UpdateOutcome::Done) {
    EXPECT_EQ(rig.controller.FlashImage(), ExpectedFlash(file.Build()));
    EXPECT_THAT(rig.env.shell.BoxTexts(), IsEmpty());
  } else {
    EXPECT_THAT(rig.env.shell.BoxTexts(),
                ElementsAre(HasSubstr("The controller with serial number 7001 did not come back")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Benches, WithANeighbour,
    testing::Values(NeighbourCase{"InItsLoader", Unit(7002, ControllerMode::Loader), 0, UpdateOutcome::Done},
                    NeighbourCase{"InItsApplication", Unit(7002, ControllerMode::Application), 0,
                                  UpdateOutcome::Done},
                    NeighbourCase{"PluggedInDuringTheUpdate", PluggedInLater(), 0, UpdateOutcome::Done},
                    NeighbourCase{"SameSerialOnAnotherPort", Unit(kTarget, ControllerMode::Loader), 0,
                                  UpdateOutcome::Done},
                    NeighbourCase{"TargetBackAsAnotherUnit", Unit(7002, ControllerMode::Loader), 7099,
                                  UpdateOutcome::TransferFailed}),
    testing::PrintToStringParamName());

// Two units of one identity where the system names no ports: neither is written, and the user is told why.
TEST(SameUnit, TwinsThatNoPortTellsApartAreNotWritten) {
  SimDeviceSpec first;
  first.path = "a";
  UpdateRig rig(Unit(kTarget, ControllerMode::Loader), first);
  SimDeviceSpec second;
  second.path = "b";
  EmulatedController& twin = rig.Add(Unit(kTarget, ControllerMode::Loader), second);
  rig.Connect();
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(kFileVersion, kImageLength)));

  EXPECT_EQ(rig.RunUpdate(), UpdateOutcome::UnitAmbiguous);

  EXPECT_EQ(rig.fileRequests, 0) << "no file is asked for";
  EXPECT_THAT(
      rig.env.shell.BoxTexts(),
      ElementsAre("Several controllers with serial number 7001 are attached and cannot be told apart: "
                  "none is updated"));
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
  EXPECT_THAT(ImageWrites(twin), IsEmpty());
}

// An application that acknowledges the hand-over and answers a few more requests itself before its loader
// takes over without leaving the bus: the blocks it took are missing from the loader, so the image is written
// again from the first block; where even that cannot be known, the update fails rather than claim success.
struct InPlaceCase {
  const char* name;
  std::uint32_t answersAfterHandOver;
  UpdateOutcome outcome;
};

void PrintTo(const InPlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class HandOverInPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(HandOverInPlace, NeverReportsAFlashWithoutItsFirstBlock) {
  ControllerConfig config = Unit(kTarget, ControllerMode::Application);
  config.restartAwayMs = 0;
  config.handoverInPlaceAfter = GetParam().answersAfterHandOver;
  UpdateRig rig(config);
  rig.Connect();
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(kFileVersion, kImageLength);
  rig.Choose(rig.Write("fw.LDR", file));

  EXPECT_EQ(rig.RunUpdate(), GetParam().outcome);

  const bool exact = rig.controller.FlashImage() == ExpectedFlash(file.Build());
  EXPECT_EQ(exact, GetParam().outcome == UpdateOutcome::Done);
}

INSTANTIATE_TEST_SUITE_P(Answers, HandOverInPlace,
                         testing::Values(InPlaceCase{"LoaderTakesTheFirstBlock", 1, UpdateOutcome::Done},
                                         InPlaceCase{"ApplicationTakesTheFirstBlock", 2, UpdateOutcome::Done},
                                         InPlaceCase{"ApplicationRefusesTheSecondBlock", 3,
                                                     UpdateOutcome::TransferFailed}),
                         testing::PrintToStringParamName());

}  // namespace
