// The window's open descriptors on the guest kernel's own hidraw nodes: whatever a poll of the bus opens, it
// closes again, so the count stays the same over a hundred polls with the controller attached, with none,
// and with a node this user may not open. Each test runs again in a copy of this binary under velt4on-usb,
// where it builds the window as the program does and counts the poll timer's ticks.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "app/MainForm.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"

namespace {

constexpr int kPolls = 100;
// Real time on an emulated machine: bounds that only a hang reaches.
constexpr int kPollsLimitMs = 60000;
// Without a udev rule the kernel's node belongs to root alone: any other user is refused.
constexpr uid_t kStranger = 4322;
const std::string kNode = "/dev/hidraw0";

int OpenDescriptors() {
  int count = 0;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator("/proc/self/fd", error);
       entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    ++count;
  }
  return count;
}

// The fewest of a few looks with events processed between them, so that a file open for a moment (a font
// while the window paints) does not count; a leaked descriptor stays.
int SteadyOpenDescriptors() {
  int fewest = OpenDescriptors();
  for (int look = 1; look < 5; ++look) {
    QTest::qWait(20);
    fewest = std::min(fewest, OpenDescriptors());
  }
  return fewest;
}

struct GuestBus {
  const char* name;
  std::vector<std::string> harnessOptions;
  bool asStranger;
  // What the log pane shows once the window has looked at the bus; empty: nothing.
  const char* logShows;
};

void PrintTo(const GuestBus& bus, std::ostream* out) {
  *out << bus.name;
}

class WindowDescriptors : public testing::TestWithParam<GuestBus> {};

TEST_P(WindowDescriptors, StayTheSameOverAHundredPolls) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim(GetParam().harnessOptions), 0);
    return;
  }
  NoteTestRanUnderSim();
  if (GetParam().asStranger) {
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setresgid(kStranger, kStranger, kStranger), 0);
    ASSERT_EQ(setresuid(kStranger, kStranger, kStranger), 0);
    ASSERT_LT(open(kNode.c_str(), O_RDWR | O_CLOEXEC), 0);
    ASSERT_EQ(errno, EACCES);
  }

  TempDir dir;
  const std::string settings = dir.File("velt4on-update.ini");
  std::ofstream(settings) << "[MainSettings]\nLang=1\n";
  HidapiTransport hidapi;
  {
    TMainForm form(hidapi, settings);
    int polls = 0;
    QObject::connect(form.TimerQORNOVRATOUCHTest, &QTimer::timeout, [&] { ++polls; });
    form.show();
    // Started up and past the first polls, whose outcome (connected, refused, nothing) opens the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls >= 10; }, kPollsLimitMs)) << polls << " polls";
    const int atStart = SteadyOpenDescriptors();
    const int pollsAtStart = polls;
    for (int look = 1; look <= kPolls / 10; ++look) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return polls >= pollsAtStart + look * 10; }, kPollsLimitMs));
      EXPECT_EQ(SteadyOpenDescriptors(), atStart) << "after " << polls - pollsAtStart << " polls";
    }
    const std::string log = form.Memo->toPlainText().toStdString();
    if (*GetParam().logShows == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(GetParam().logShows), std::string::npos) << log;
    }
    form.close();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buses, WindowDescriptors,
    testing::Values(GuestBus{"NodeDenied", {}, true, "No permission to access the controller"},
                    GuestBus{"NoController", {"--no-device"}, false, ""},
                    GuestBus{"ControllerAttached", {}, false, "Controller is connected"}),
    [](const testing::TestParamInfo<GuestBus>& bus) { return std::string(bus.param.name); });

}  // namespace
