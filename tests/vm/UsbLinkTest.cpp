// The link on the real hidapi adapter against the controller as a USB device of the guest kernel, where a
// restart is the device leaving its UDC. Unlike the emulated hidraw node, the reply before a restart has
// to reach the host first, so a report sent at once may still be taken; the next one fails, and the node
// goes once the hub has seen the port go.
#include <gtest/gtest.h>

#include "SimProcess.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceInfo.h"
#include "link/HidapiTransport.h"
#include "sim/EmulatedController.h"
#include "sim/UpdateFileBuilder.h"

namespace {

// The controller stays away this long; the host must see it gone well within that.
constexpr int kRestartMs = 6000;
constexpr double kGoneLimitSeconds = 4;
constexpr double kBackLimitSeconds = 30;

LinkResult ReadInfo(DeviceInfo& info) {
  int length = 0;
  return ReadCommand(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &length);
}

class UsbLink : public testing::Test {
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

TEST_F(UsbLink, RestartIsAnUnplugAndAReplug) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim({"--handover", "ack", "--restart-ms", std::to_string(kRestartMs)}), 0);
    return;
  }
  DeviceInfo info;
  ASSERT_EQ(ReadInfo(info), LinkOk);
  ASSERT_EQ(info.RawName(), kApplicationFirmwareName);
  const std::vector<std::uint8_t> block = VersionedImage(32, 200);
  ASSERT_EQ(WriteCommand(CommandWriteImage, 0, block.data(), block.size()), LinkOk);

  CommandPacket request{};
  request[kPacketCommand] = CommandReadInfo;
  SealPacket(request);
  LinkResult result = LinkOk;
  ASSERT_TRUE(WaitUntil(
      [&] {
        result = SendReport(request);
        return result != LinkOk;
      },
      kGoneLimitSeconds));
  // The handle held since the read failed, rather than the controller not being found.
  EXPECT_EQ(result, LinkExchangeFailed);
  EXPECT_FALSE(DeviceHandleHeld());
  ASSERT_TRUE(WaitUntil([&] { return hidapi_.Enumerate(ControllerVendorId, ControllerProductId).empty(); },
                        kGoneLimitSeconds));
  EXPECT_EQ(OpenDevice(), LinkDisconnected);

  // Back as its loader, found again under the same USB identity.
  ASSERT_TRUE(
      WaitUntil([&] { return ReadInfo(info) == LinkOk && info.RawName() == ControllerConfig{}.loaderName; },
                kBackLimitSeconds));
  EXPECT_EQ(hidapi_.Enumerate(ControllerVendorId, ControllerProductId).size(), 1u);
}

}  // namespace
