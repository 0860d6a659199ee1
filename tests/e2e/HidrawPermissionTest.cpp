// A controller whose hidraw node this user may not open, on the real hidapi adapter under velt4on-sim: the
// link reports the missing permission, not an absent controller. Each test runs here and again in a copy of
// this binary under the preload, as in HidrawLinkTest.
#include <gtest/gtest.h>

#include "SimProcess.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceInfo.h"
#include "link/HidapiTransport.h"

namespace {

class HidrawPermission : public testing::Test {
 protected:
  void SetUp() override {
    if (UnderSim()) {
      NoteTestRanUnderSim();
      ResetLinkState();
      SetHidTransport(&hidapi_);
    }
  }
  void TearDown() override {
    if (UnderSim()) {
      SetHidTransport(nullptr);
      ResetDeviceHandleState();
    }
  }

  HidapiTransport hidapi_;
};

TEST_F(HidrawPermission, DeniedNodeIsEnumeratedButReportedAsNoPermission) {
  if (!UnderSim()) {
    TempDir dir;
    const std::string record = dir.File("record");
    ASSERT_EQ(RunCurrentTestUnderSim({"--node-denied", "--record", record}), 0);
    // Nothing reached the controller.
    EXPECT_EQ(ReadLines(record), std::vector<std::string>{"flash "});
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  const auto entries = hidapi_.Enumerate(ControllerVendorId, ControllerProductId);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(hidapi_.Open(entries[0].path), nullptr);
  EXPECT_TRUE(hidapi_.OpenDenied(entries[0].path));

  DeviceInfo info;
  int length = 0;
  EXPECT_EQ(ReadCommand(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &length), LinkNoPermission);
  EXPECT_FALSE(DeviceHandleHeld());
}

TEST_F(HidrawPermission, AbsentNodeIsNotMistakenForADeniedOne) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--no-device"}), 0);
    return;
  }
  ASSERT_EQ(hidapi_.Init(), LinkOk);
  EXPECT_FALSE(hidapi_.OpenDenied("/dev/hidraw0"));
  EXPECT_EQ(OpenDevice(), LinkDisconnected);
}

}  // namespace
