// After an update that every block acknowledged, the monitor says in the log pane how the controller comes
// back: running the file's version, another version, still in its loader, or not at all within 10 s.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "UpdateRig.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::ElementsAre;

// Beginnings of the lines the watch can write. Matching the start alone lets one entry cover both
// "version 2.03" and "version 1.02, not 2.03".
constexpr const char* kWatchLines[] = {"The controller is running version", "The controller is in its loader",
                                       "The controller did not come back"};

enum class After { Nothing, Unplug };

struct ReturnCase {
  const char* name;
  BootCheck bootCheck;
  std::uint16_t imageVersion;  // what the image's first two bytes say; the file says 2.03
  After after;
  std::string line;
};

void PrintTo(const ReturnCase& c, std::ostream* out) {
  *out << c.name;
}

class ReturnWatch : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(ReturnWatch, TheLogSaysHowTheControllerCameBack) {
  const ReturnCase& c = GetParam();
  ControllerConfig config = Loader(100);
  config.bootCheck = c.bootCheck;
  UpdateRig rig(config);
  rig.Connect();
  UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 200);
  // Overwrites just the first two image bytes, low byte first, after the file was built for 203:
  // 102 becomes 0x66, 0x00 and 203 becomes 0xCB, 0x00.
  file.image[0] = static_cast<std::uint8_t>(c.imageVersion & 0xFF);
  file.image[1] = static_cast<std::uint8_t>(c.imageVersion >> 8);
  rig.Choose(rig.Write("fw.LDR", file));
  ASSERT_EQ(rig.RunUpdate(), UpdateOutcome::Done);
  // The watch is given the file's version, not the image's, so an image saying 102 is reported as
  // "1.02, not 2.03". Unplugging comes after this call, so that the controller is lost while it is
  // being waited for.
  rig.monitor.ExpectReturn(203);
  if (c.after == After::Unplug) {
    rig.controller.Unplug();
  }

  // 12000 ms outlasts the 10 s named in the NotBack line, so that line too is due before the log
  // is read.
  rig.env.RunFor(12000);

  std::vector<std::string> watchLines;
  for (const std::string& line : rig.env.shell.allLogLines) {
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    if (std::any_of(std::begin(kWatchLines), std::end(kWatchLines),
                    [&](const char* start) { return line.rfind(start, 0) == 0; })) {
      watchLines.push_back(line);
    }
  }
  // Exactly one line may match: a second verdict, or the same one repeated, fails as well.
  EXPECT_THAT(watchLines, ElementsAre(c.line));
  EXPECT_THAT(rig.env.shell.BoxTexts(), ::testing::IsEmpty()) << "the watch shows no box";
}

// RunningAnotherVersion and StayedInItsLoader use the same image bytes, 102; the boot check alone
// decides between the two lines.
INSTANTIATE_TEST_SUITE_P(
    Returns, ReturnWatch,
    ::testing::Values(ReturnCase{"RunningTheFilesVersion", BootCheck::None, 203, After::Nothing,
                                 "The controller is running version 2.03"},
                      ReturnCase{"RunningAnotherVersion", BootCheck::None, 102, After::Nothing,
                                 "The controller is running version 1.02, not 2.03"},
                      ReturnCase{"StayedInItsLoader", BootCheck::Checksum, 102, After::Nothing,
                                 "The controller is in its loader: the application did not start"},
                      ReturnCase{"NotBack", BootCheck::None, 203, After::Unplug,
                                 "The controller did not come back within 10 s"}),
    ::testing::PrintToStringParamName());

}  // namespace
