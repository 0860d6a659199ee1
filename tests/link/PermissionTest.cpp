/*
 * Puts simulated device nodes on a transport, some refusing to open and some with an unreadable
 * product string, and checks how opening and polling report them. A test attaches its controllers
 * first, then installs the transport with SetHidTransport, then calls OpenDevice or PollDevice.
 * The table covers which result wins when several nodes are present. The monitor tests follow one
 * node through refusal, unplugging, replugging and granted access, watching the status text, the
 * log and the buttons.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LinkTestEnvironment.h"
#include "lang/Language.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

// A node with the controller's ids that this user may not open: told apart from an absent controller, at the
// device handle and in what the monitor shows.
namespace {

// The text for language index 0; the one below belongs to index 1. Both are compared in full, rule
// file name included.
const std::string kNoPermissionRu =
    "Нет прав на доступ к контроллеру: установите правило udev 70-velt4on.rules";
const std::string kNoPermissionEn =
    "No permission to access the controller: install the udev rule 70-velt4on.rules";

SimDeviceSpec Denied(const char* path) {
  SimDeviceSpec spec{path};
  spec.openDenied = true;
  return spec;
}

// Fails to open for a reason other than permission, so it must end as LinkDisconnected and not as
// LinkNoPermission.
SimDeviceSpec Busy(const char* path) {
  SimDeviceSpec spec{path};
  spec.openFails = true;
  return spec;
}

SimDeviceSpec UnreadableProduct(const char* path) {
  SimDeviceSpec spec{path};
  spec.productFails = true;
  return spec;
}

class PermissionTest : public testing::Test {
 protected:
  // The installed transport is a member of this fixture, so it is uninstalled before the members
  // are destroyed; otherwise the link would keep a dangling pointer.
  ~PermissionTest() override { SetHidTransport(nullptr); }

  // The returned reference points into the vector and is valid only until the vector reallocates.
  // A test that attaches several controllers must reserve room first.
  EmulatedController& Attach(const SimDeviceSpec& spec) {
    controllers.emplace_back(ControllerConfig{}, [this] { return env.clock.now; });
    transport.AddDevice(spec, controllers.back());
    return controllers.back();
  }

  // Declared first and so destroyed last: the controllers' clock callbacks read env.
  LinkTestEnvironment env;
  SimTransport transport;
  std::vector<EmulatedController> controllers;
};

struct OpenCase {
  const char* name;
  std::vector<SimDeviceSpec> devices;
  LinkResult expected;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.name;
}

// Takes the parameter through WithParamInterface because PermissionTest already derives from
// testing::Test; TestWithParam would add a second Test base.
class OpenWithDeniedNodes : public PermissionTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenWithDeniedNodes, PermissionIsReportedOnlyWhenNothingElseMatches) {
  const OpenCase& c = GetParam();
  // Keeps the controllers in place while the loop adds more, since each one has already been
  // handed to the transport.
  controllers.reserve(c.devices.size());
  for (const SimDeviceSpec& spec : c.devices) {
    Attach(spec);
  }
  SetHidTransport(&transport);
  EXPECT_EQ(OpenDevice(), c.expected);
  // A success holds exactly one handle, whatever other nodes were tried; a failure must leave none
  // open.
  EXPECT_EQ(transport.OpenHandleCount(), c.expected == LinkOk ? 1u : 0u);
}

// A working controller wins whether it comes before or after the denied node. With none, the
// denial is kept even if a later node fails on its product string.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenWithDeniedNodes,
    testing::Values(OpenCase{"OnlyDenied", {Denied("/dev/hidraw0")}, LinkNoPermission},
                    OpenCase{"DeniedThenController", {Denied("/dev/hidraw0"), {"/dev/hidraw1"}}, LinkOk},
                    OpenCase{"ControllerThenDenied", {{"/dev/hidraw0"}, Denied("/dev/hidraw1")}, LinkOk},
                    OpenCase{"DeniedBeforeUnreadableString",
                             {Denied("/dev/hidraw0"), UnreadableProduct("/dev/hidraw1")},
                             LinkNoPermission},
                    OpenCase{"BusyIsNotDenied", {Busy("/dev/hidraw0")}, LinkDisconnected}));

// The denial flag is still set, but absence takes precedence, so the user is not told to install a
// rule for a device that is not there.
TEST_F(PermissionTest, DeniedNodeThatIsUnpluggedIsJustDisconnected) {
  Attach(Denied("/dev/hidraw0")).Unplug();
  SetHidTransport(&transport);
  EXPECT_EQ(OpenDevice(), LinkDisconnected);
}

TEST_F(PermissionTest, MonitorNamesTheRuleInTheStatusBarAndLogsItOncePerAttachment) {
  env.runPollTimer = false;
  EmulatedController& controller = Attach(Denied("/dev/hidraw0"));
  SetHidTransport(&transport);
  // An existing line shows that the refusal is appended and does not replace the log.
  env.shell.log = {"a line written before"};

  for (const auto& [language, expected] :
       std::vector<std::pair<int, std::string>>{{0, kNoPermissionRu}, {1, kNoPermissionEn}}) {
    SetLanguageIndex(language);
    EXPECT_EQ(PollDevice(), LinkNoPermission);
    EXPECT_EQ(env.shell.statusText, expected);
  }
  // The two polls above are one attachment: one line, in the language of the first.
  EXPECT_EQ(env.shell.log, (std::vector<std::string>{"a line written before", kNoPermissionRu}));
  EXPECT_FALSE(DeviceConnected());
  EXPECT_FALSE(env.shell.buttonsEnabled);
  // Polling has to go on while access is refused, or a later change of the node's rights would go
  // unnoticed.
  EXPECT_TRUE(env.shell.pollTimerEnabled);

  // Unplugged: the ordinary text; plugged in again, still refused: said once more.
  controller.Unplug();
  // Seeing the controller gone ends the attachment, so the next refusal is logged again. That line
  // is English, as the loop above left the language at index 1.
  EXPECT_EQ(PollDevice(), LinkDisconnected);
  EXPECT_EQ(env.shell.statusText, "Controller is disconnected");
  controller.Plug();
  PollDevice();
  PollDevice();
  EXPECT_EQ(env.shell.log,
            (std::vector<std::string>{"a line written before", kNoPermissionRu, kNoPermissionEn}));

  // The rule installed and the node re-created: an ordinary connection.
  transport.Device(0).openDenied = false;
  // No unplugging is needed in between: the next poll tries the node again and connects.
  EXPECT_EQ(PollDevice(), LinkOk);
  EXPECT_TRUE(DeviceConnected());
  // A result of 0 from rfind with start position 0 means the text begins with this prefix.
  EXPECT_EQ(env.shell.statusText.rfind("Controller \"", 0), 0u);
}

TEST_F(PermissionTest, ConnectedControllerThatTurnsDeniedIsAnnouncedGoneThenExplained) {
  env.runPollTimer = false;
  EmulatedController& controller = Attach({"/dev/hidraw0"});
  SetHidTransport(&transport);
  SetLanguageIndex(1);
  ASSERT_EQ(PollDevice(), LinkOk);

  // Replugged between two polls, now with a node this user may not open.
  controller.Unplug();
  // Both changes happen before the next poll, so that single poll has to report the loss as well
  // as the refusal.
  controller.Plug();
  transport.Device(0).openDenied = true;
  EXPECT_EQ(PollDevice(), LinkNoPermission);
  // Guards the index below: with fewer than two lines, the unsigned size() - 2 would wrap.
  ASSERT_GE(env.shell.log.size(), 2u);
  EXPECT_EQ(env.shell.log[env.shell.log.size() - 2], "******** Controller is disconnected **********");
  EXPECT_EQ(env.shell.log.back(), kNoPermissionEn);
  EXPECT_FALSE(env.shell.buttonsEnabled);
}

}  // namespace
