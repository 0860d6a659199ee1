#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "LinkTestEnvironment.h"
#include "SimulatedLink.h"
#include "link/DeviceHandle.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

namespace {

CommandPacket ReadInfoRequest() {
  CommandPacket packet{};
  packet[kPacketCommand] = CommandReadInfo;
  SealPacket(packet);
  return packet;
}

// A bus of emulated devices built per test.
class DeviceHandleTest : public testing::Test {
 protected:
  EmulatedController& Attach(SimDeviceSpec spec) { return rig.Add({}, std::move(spec)); }

  ControllerRig rig;
  SimTransport& transport = rig.transport;
  std::deque<EmulatedController>& controllers = rig.controllers;
};

struct IdentityCase {
  const char* name;
  std::vector<SimDeviceSpec> devices;
  LinkResult expected;
  int used;  // index of the device that takes the reports, -1 for none
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllerIdentity : public DeviceHandleTest, public testing::WithParamInterface<IdentityCase> {};

TEST_P(ControllerIdentity, OpensTheFirstFullMatchAndClosesEveryOtherHandle) {
  const IdentityCase& c = GetParam();
  for (const SimDeviceSpec& spec : c.devices) {
    Attach(spec);
  }

  ASSERT_EQ(OpenDevice(), c.expected);
  EXPECT_EQ(DeviceHandleHeld(), c.expected == LinkOk);
  EXPECT_EQ(transport.OpenHandleCount(), c.expected == LinkOk ? 1u : 0u);
  EXPECT_EQ(transport.unknownHandleUses, 0);
  if (c.used < 0) {
    return;
  }
  ASSERT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    EXPECT_EQ(controllers[i].ReceivedReports().size(), static_cast<int>(i) == c.used ? 1u : 0u)
        << "device " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matching, ControllerIdentity,
    testing::Values(
        IdentityCase{"NoDevice", {}, LinkDisconnected, -1},
        IdentityCase{"TwoControllersFirstWins", {{.path = "a"}, {.path = "b"}}, LinkOk, 0},
        IdentityCase{
            "ManufacturerInOtherCase", {{.path = "a", .manufacturer = u"qor"}}, LinkDisconnected, -1},
        IdentityCase{"ProductInOtherCase", {{.path = "a", .product = u"Velt4on"}}, LinkDisconnected, -1},
        IdentityCase{"OtherCaseThenMatch", {{.path = "a", .manufacturer = u"Qor"}, {.path = "b"}}, LinkOk, 1},
        IdentityCase{"ProductPrefixOnly", {{.path = "a", .product = u"VELT4ON2"}}, LinkDisconnected, -1},
        IdentityCase{"StringEndsAtItsTerminator",
                     {{.path = "a", .product = std::u16string(u"VELT4ON\0x", 9)}},
                     LinkOk,
                     0},
        // U+0134 would narrow to '4' by plain truncation; it must become '?'.
        IdentityCase{
            "WideCharacterIsQuestionMark", {{.path = "a", .product = u"VELT\u0134ON"}}, LinkDisconnected, -1},
        IdentityCase{"OtherProductId", {{.path = "a", .productId = 0x2017}}, LinkDisconnected, -1},
        IdentityCase{
            "ManufacturerUnreadable", {{.path = "a", .manufacturerFails = true}}, LinkExchangeFailed, -1},
        IdentityCase{"ProductUnreadable", {{.path = "a", .productFails = true}}, LinkExchangeFailed, -1},
        IdentityCase{"UnreadableThenOtherProduct",
                     {{.path = "a", .manufacturerFails = true}, {.path = "b", .product = u"OTHER"}},
                     LinkDisconnected,
                     -1},
        IdentityCase{"UnreadableThenMatch", {{.path = "a", .productFails = true}, {.path = "b"}}, LinkOk, 1},
        IdentityCase{
            "MatchThenUnreadable", {{.path = "a"}, {.path = "b", .manufacturerFails = true}}, LinkOk, 0},
        IdentityCase{"UnreadableThenCannotOpen",
                     {{.path = "a", .productFails = true}, {.path = "b", .openFails = true}},
                     LinkExchangeFailed,
                     -1},
        IdentityCase{"CannotOpenIsSkipped", {{.path = "a", .openFails = true}, {.path = "b"}}, LinkOk, 1},
        IdentityCase{"CannotOpenAlone", {{.path = "a", .openFails = true}}, LinkDisconnected, -1},
        // A node this user may not open could be the controller: said only when nothing else matches.
        IdentityCase{"DeniedAlone", {{.path = "a", .openDenied = true}}, LinkNoPermission, -1},
        IdentityCase{"DeniedThenMatch", {{.path = "a", .openDenied = true}, {.path = "b"}}, LinkOk, 1},
        IdentityCase{"DeniedThenUnreadable",
                     {{.path = "a", .openDenied = true}, {.path = "b", .productFails = true}},
                     LinkNoPermission,
                     -1}));

class HidServiceFailure : public DeviceHandleTest, public testing::WithParamInterface<LinkResult> {};

TEST_P(HidServiceFailure, IsReportedOnEveryAttemptUntilTheServiceComesUp) {
  Attach({.path = "a"});
  transport.initResult = GetParam();

  EXPECT_EQ(SendReport(ReadInfoRequest()), GetParam());
  CommandPacket reply{};
  reply[kPacketReportId] = kReportId;
  EXPECT_EQ(ReceiveReport(reply), GetParam());
  EXPECT_EQ(transport.initCalls, 2);
  EXPECT_EQ(transport.enumerateCalls, 0);
  EXPECT_TRUE(controllers[0].ReceivedReports().empty());

  transport.initResult = LinkOk;
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  CloseDevice();
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(transport.initCalls, 3) << "once bound, the service stays bound";
}

INSTANTIATE_TEST_SUITE_P(Codes, HidServiceFailure, testing::Values(LinkNoLibrary, LinkNoFunction));

TEST_F(DeviceHandleTest, HeldHandleIsUsedWithoutSearchingAgain) {
  Attach({.path = "a"});
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  }
  EXPECT_EQ(transport.enumerateCalls, 1);
  EXPECT_EQ(transport.openCalls, 1);
}

// Every way a report can fail drops the handle, and the next report finds the controller again.
class FailedReport : public DeviceHandleTest, public testing::WithParamInterface<ReportFault> {};

TEST_P(FailedReport, DropsTheHandleAndTheNextReportReopens) {
  EmulatedController& controller = Attach({.path = "a"});
  controller.InjectFault(1, GetParam());

  const LinkResult sent = SendReport(ReadInfoRequest());
  LinkResult result = sent;
  if (sent == LinkOk) {
    CommandPacket reply{};
    reply[kPacketReportId] = kReportId;
    result = ReceiveReport(reply);
  }
  EXPECT_EQ(result, LinkExchangeFailed);
  EXPECT_FALSE(DeviceHandleHeld());
  EXPECT_EQ(transport.OpenHandleCount(), 0u);

  const int opensBefore = transport.openCalls;
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(transport.openCalls, opensBefore + 1);
  EXPECT_EQ(transport.unknownHandleUses, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedReport,
                         testing::Values(ReportFault::FailSend, ReportFault::FailGet,
                                         ReportFault::WrongReportId));

TEST_F(DeviceHandleTest, UnpluggedControllerFailsThenIsMissingUntilPluggedAgain) {
  EmulatedController& controller = Attach({.path = "a"});
  ASSERT_EQ(OpenDevice(), LinkOk);

  controller.Unplug();
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkExchangeFailed) << "the held handle is stale";
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkDisconnected);
  EXPECT_FALSE(DeviceHandleHeld());

  controller.Plug();
  EXPECT_EQ(SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(controller.ReceivedReports().size(), 1u);
}

TEST(SimTransport, DestroyedWhileInstalledDropsTheHandleFirst) {
  LinkTestEnvironment env;
  {
    SimTransport bus;
    bus.AddDevice({.path = "a"}, EmulatedController({}, [&env] { return env.clock.now; }));
    SetHidTransport(&bus);
    ASSERT_EQ(OpenDevice(), LinkOk);
  }
  EXPECT_EQ(CurrentHidTransport(), nullptr);
  EXPECT_FALSE(DeviceHandleHeld());
}

TEST(NarrowDeviceString, KeepsUnitsBelow256AndStopsAtZero) {
  EXPECT_EQ(NarrowDeviceString(u"QOR"), "QOR");
  EXPECT_EQ(NarrowDeviceString(u"\u00FF\u0100\u0134"), "\xFF??");
  EXPECT_EQ(NarrowDeviceString(std::u16string(u"AB\0CD", 5)), "AB");
  EXPECT_EQ(NarrowDeviceString(u""), "");
}

}  // namespace
