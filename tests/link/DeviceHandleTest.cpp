/*
 * Runs the link's search for its controller, and the life of the handle it then holds, against a
 * simulated bus. Tests attach devices described by specs, send or read a report through the link,
 * then compare the result with the counters of the transport and the reports each emulated device
 * received. Sending opens the controller on demand, so many tests never call OpenDevice. A failed
 * report drops the handle, and the report after it starts a new search.
 */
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

// Sealing comes last because the checksum covers the command byte.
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

  // Has to stay declared before the two references below: they bind to its members, and members
  // are built in declaration order.
  ControllerRig rig;
  SimTransport& transport = rig.transport;
  std::deque<EmulatedController>& controllers = rig.controllers;
};

// A bus of the devices a case lists.
class ListedBus : public DeviceHandleTest {
 protected:
  // Attaches in list order, so controllers[i] belongs to devices[i]; the index a MatchCase expects
  // relies on that.
  void AttachAll(const std::vector<SimDeviceSpec>& devices) {
    for (const SimDeviceSpec& spec : devices) {
      Attach(spec);
    }
  }
};

// A bus on which the controller is found: the first full match is opened, every other handle closed.
struct MatchCase {
  const char* name;
  std::vector<SimDeviceSpec> devices;
  std::size_t used;  // index of the device that takes the reports
};

// PrintToStringParamName builds the test's name from this output, so each name must be unique in
// its table and hold only letters, digits and underscores.
void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllerFound : public ListedBus, public testing::WithParamInterface<MatchCase> {};

TEST_P(ControllerFound, OpensTheFirstFullMatchAndClosesEveryOtherHandle) {
  const MatchCase& c = GetParam();
  AttachAll(c.devices);

  ASSERT_EQ(rig.link.OpenDevice(), LinkOk);
  EXPECT_TRUE(rig.link.DeviceHandleHeld());
  EXPECT_EQ(transport.OpenHandleCount(), 1u);
  EXPECT_EQ(transport.unknownHandleUses, 0);
  // An open handle does not tell which device was chosen, so one report goes out and only the
  // expected device may have received it.
  ASSERT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    EXPECT_EQ(controllers[i].ReceivedReports().size(), i == c.used ? 1u : 0u) << "device " << i;
  }
}

// Fields a spec leaves out keep defaults that match the controller, so a path alone is a full
// match. The terminator case passes the length 9 (seven letters, the zero, the x) because without
// it the string would be cut at the zero before the link saw it.
INSTANTIATE_TEST_SUITE_P(
    Matching, ControllerFound,
    testing::Values(
        MatchCase{"TwoControllersFirstWins", {{.path = "a"}, {.path = "b"}}, 0},
        MatchCase{"OtherCaseThenMatch", {{.path = "a", .manufacturer = u"Qor"}, {.path = "b"}}, 1},
        MatchCase{
            "StringEndsAtItsTerminator", {{.path = "a", .product = std::u16string(u"VELT4ON\0x", 9)}}, 0},
        MatchCase{"UnreadableThenMatch", {{.path = "a", .productFails = true}, {.path = "b"}}, 1},
        MatchCase{"MatchThenUnreadable", {{.path = "a"}, {.path = "b", .manufacturerFails = true}}, 0},
        MatchCase{"CannotOpenIsSkipped", {{.path = "a", .openFails = true}, {.path = "b"}}, 1},
        MatchCase{"DeniedThenMatch", {{.path = "a", .openDenied = true}, {.path = "b"}}, 1}),
    testing::PrintToStringParamName());

// A bus without the controller: the search fails with its reason and leaves no handle open.
struct NoMatchCase {
  const char* name;
  std::vector<SimDeviceSpec> devices;
  LinkResult expected;
};

void PrintTo(const NoMatchCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllerNotFound : public ListedBus, public testing::WithParamInterface<NoMatchCase> {};

TEST_P(ControllerNotFound, FailsWithItsReasonAndHoldsNoHandle) {
  const NoMatchCase& c = GetParam();
  AttachAll(c.devices);

  ASSERT_EQ(rig.link.OpenDevice(), c.expected);
  EXPECT_FALSE(rig.link.DeviceHandleHeld());
  EXPECT_EQ(transport.OpenHandleCount(), 0u);
  EXPECT_EQ(transport.unknownHandleUses, 0);
}

// With several devices, the reason depends on all of them. An unreadable device gives
// LinkExchangeFailed, and a later one that cannot be opened leaves that standing, but a later one
// that is read and does not match turns it into LinkDisconnected. A denied device outranks an
// unreadable one that follows it.
INSTANTIATE_TEST_SUITE_P(
    Matching, ControllerNotFound,
    testing::Values(
        NoMatchCase{"NoDevice", {}, LinkDisconnected},
        NoMatchCase{"ManufacturerInOtherCase", {{.path = "a", .manufacturer = u"qor"}}, LinkDisconnected},
        NoMatchCase{"ProductInOtherCase", {{.path = "a", .product = u"Velt4on"}}, LinkDisconnected},
        NoMatchCase{"ProductPrefixOnly", {{.path = "a", .product = u"VELT4ON2"}}, LinkDisconnected},
        // U+0134 would narrow to '4' by plain truncation; it must become '?'.
        NoMatchCase{
            "WideCharacterIsQuestionMark", {{.path = "a", .product = u"VELT\u0134ON"}}, LinkDisconnected},
        NoMatchCase{"OtherProductId", {{.path = "a", .productId = 0x2017}}, LinkDisconnected},
        NoMatchCase{"ManufacturerUnreadable", {{.path = "a", .manufacturerFails = true}}, LinkExchangeFailed},
        NoMatchCase{"ProductUnreadable", {{.path = "a", .productFails = true}}, LinkExchangeFailed},
        NoMatchCase{"UnreadableThenOtherProduct",
                    {{.path = "a", .manufacturerFails = true}, {.path = "b", .product = u"OTHER"}},
                    LinkDisconnected},
        NoMatchCase{"UnreadableThenCannotOpen",
                    {{.path = "a", .productFails = true}, {.path = "b", .openFails = true}},
                    LinkExchangeFailed},
        NoMatchCase{"CannotOpenAlone", {{.path = "a", .openFails = true}}, LinkDisconnected},
        // A node this user may not open could be the controller: said only when nothing else matches.
        NoMatchCase{"DeniedAlone", {{.path = "a", .openDenied = true}}, LinkNoPermission},
        NoMatchCase{"DeniedThenUnreadable",
                    {{.path = "a", .openDenied = true}, {.path = "b", .productFails = true}},
                    LinkNoPermission}),
    testing::PrintToStringParamName());

class HidServiceFailure : public DeviceHandleTest, public testing::WithParamInterface<LinkResult> {};

// Sending and receiving each try to start the service and stop there, which makes two init calls
// and no enumeration. The first send after it comes up makes the third call.
TEST_P(HidServiceFailure, IsReportedOnEveryAttemptUntilTheServiceComesUp) {
  Attach({.path = "a"});
  transport.initResult = GetParam();

  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), GetParam());
  CommandPacket reply{};
  reply[kPacketReportId] = kReportId;
  EXPECT_EQ(rig.link.ReceiveReport(reply), GetParam());
  EXPECT_EQ(transport.initCalls, 2);
  EXPECT_EQ(transport.enumerateCalls, 0);
  EXPECT_TRUE(controllers[0].ReceivedReports().empty());

  transport.initResult = LinkOk;
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  // Closing drops only the device handle: the next send must open the controller again, yet the
  // init count stays at 3.
  rig.link.CloseDevice();
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(transport.initCalls, 3) << "once bound, the service stays bound";
}

// Whatever is not LinkNoLibrary gets the name NoFunction, so a third code needs its own branch:
// gtest does not accept two cases of the same name.
INSTANTIATE_TEST_SUITE_P(Codes, HidServiceFailure, testing::Values(LinkNoLibrary, LinkNoFunction),
                         [](const testing::TestParamInfo<LinkResult>& code) {
                           return std::string(code.param == LinkNoLibrary ? "NoLibrary" : "NoFunction");
                         });

// The first send searches and opens; the other two reuse its handle, so three reports cost one
// enumeration and one open.
TEST_F(DeviceHandleTest, HeldHandleIsUsedWithoutSearchingAgain) {
  Attach({.path = "a"});
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  }
  EXPECT_EQ(transport.enumerateCalls, 1);
  EXPECT_EQ(transport.openCalls, 1);
}

// Every way a report can fail drops the handle, and the next report finds the controller again.
class FailedReport : public DeviceHandleTest, public testing::WithParamInterface<ReportFault> {};

TEST_P(FailedReport, DropsTheHandleAndTheNextReportReopens) {
  EmulatedController& controller = Attach({.path = "a"});
  controller.InjectFault(1, GetParam());

  const LinkResult sent = rig.link.SendReport(ReadInfoRequest());
  LinkResult result = sent;
  // A fault may spare the send and show only when the reply is read. After a failed send there is
  // no read, since ReceiveReport also opens the device on demand and could leave a new handle
  // behind, upsetting the checks below.
  if (sent == LinkOk) {
    CommandPacket reply{};
    reply[kPacketReportId] = kReportId;
    result = rig.link.ReceiveReport(reply);
  }
  EXPECT_EQ(result, LinkExchangeFailed);
  EXPECT_FALSE(rig.link.DeviceHandleHeld());
  EXPECT_EQ(transport.OpenHandleCount(), 0u);

  // The counter runs from the start of the test, so only its growth shows that the next report
  // opened the device exactly once.
  const int opensBefore = transport.openCalls;
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(transport.openCalls, opensBefore + 1);
  EXPECT_EQ(transport.unknownHandleUses, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedReport,
                         testing::Values(ReportFault::FailSend, ReportFault::FailGet,
                                         ReportFault::WrongReportId),
                         testing::PrintToStringParamName());

// The first send after unplugging goes to the handle still held, fails and drops it; the second
// has to search and finds nothing, hence the different results. Neither reaches the controller, so
// after plugging in again it counts one report.
TEST_F(DeviceHandleTest, UnpluggedControllerFailsThenIsMissingUntilPluggedAgain) {
  EmulatedController& controller = Attach({.path = "a"});
  ASSERT_EQ(rig.link.OpenDevice(), LinkOk);

  controller.Unplug();
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkExchangeFailed) << "the held handle is stale";
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkDisconnected);
  EXPECT_FALSE(rig.link.DeviceHandleHeld());

  controller.Plug();
  EXPECT_EQ(rig.link.SendReport(ReadInfoRequest()), LinkOk);
  EXPECT_EQ(controller.ReceivedReports().size(), 1u);
}

// The inner block ends the link while the bus still exists, so its destructor can close the handle
// there and the count can be read afterwards. The environment comes first because the controller's
// clock callback refers to it until the bus is gone.
TEST(ControllerLink, DestroyedBeforeItsBusClosesItsHandle) {
  LinkTestEnvironment env;
  SimTransport bus;
  bus.AddDevice({.path = "a"}, EmulatedController({}, [&env] { return env.clock.now; }));
  {
    ControllerLink link(bus, env.Hooks(), &env.shell);
    ASSERT_EQ(link.OpenDevice(), LinkOk);
    EXPECT_EQ(bus.OpenHandleCount(), 1u);
  }
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

// 0x00FF still fits a byte and is kept, while 0x0100 and 0x0134 each become a question mark
// instead of losing their high byte, which would leave a zero and a '4'. The length 5 keeps CD
// behind the embedded zero, so the cut to AB is made by NarrowDeviceString and not by the string's
// constructor.
TEST(NarrowDeviceString, KeepsUnitsBelow256AndStopsAtZero) {
  EXPECT_EQ(NarrowDeviceString(u"QOR"), "QOR");
  EXPECT_EQ(NarrowDeviceString(u"\u00FF\u0100\u0134"), "\xFF??");
  EXPECT_EQ(NarrowDeviceString(std::u16string(u"AB\0CD", 5)), "AB");
  EXPECT_EQ(NarrowDeviceString(u""), "");
}

}  // namespace
