/*
 * Checks a reset from both sides. With a loader on the bus, RunReset returns LinkOk, shows no box
 * and sends a bare reset command, after which the controller is found in its application. With the
 * controller unplugged, it returns LinkDisconnected and leaves one error box in the chosen
 * language.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::IsEmpty;

TEST(ResetDevice, SendsTheResetCommandAndShowsNothing) {
  UpdateRig rig(Loader(100));
  rig.Connect();

  EXPECT_EQ(RunReset(rig.link, rig.env.shell), LinkOk);

  EXPECT_THAT(rig.env.shell.boxes, IsEmpty());
  const std::vector<CommandPacket> reports = rig.controller.ReceivedReports();
  // back() on an empty vector is undefined, so the test stops here if nothing was received.
  // Reading the last report keeps the checks independent of whatever arrived before the reset.
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back()[kPacketCommand], CommandReset | kWriteFlag);
  EXPECT_EQ(PacketOffset(reports.back()), 0);
  EXPECT_EQ(reports.back()[kPacketLength], 0);
  // The loader boots the application when reset.
  rig.env.RunFor(3000);
  EXPECT_EQ(rig.controller.Mode(), ControllerMode::Application);
}

struct NoControllerCase {
  int language;
  const char* message;
};

void PrintTo(const NoControllerCase& testCase, std::ostream* out) {
  *out << (testCase.language == 0 ? "Russian" : "English");
}

class ResetWithoutController : public ::testing::TestWithParam<NoControllerCase> {};

// No controller on the bus and no handle held: the command finds none to open.
TEST_P(ResetWithoutController, ShowsTheResetMessageWithTheLinksText) {
  UpdateRig rig(Loader(100));
  rig.controller.Unplug();
  // Set before RunReset, because the box text is compared word for word: index 0 expects Russian,
  // 1 English.
  SetLanguageIndex(GetParam().language);

  EXPECT_EQ(RunReset(rig.link, rig.env.shell), LinkDisconnected);

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ResetWithoutController,
    ::testing::Values(NoControllerCase{0, "Ошибка сброса устройства\nКонтроллер отключен"},
                      NoControllerCase{1, "Failed to reset the device\nController is disconnected"}),
    [](const auto& testCase) { return std::string(testCase.param.language == 0 ? "Russian" : "English"); });

}  // namespace
