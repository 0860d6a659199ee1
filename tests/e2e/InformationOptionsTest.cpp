// --help and --version on the real program: they print and end with 0 before anything of the window starts,
// so they work without a display, while another copy holds the single-instance lock, and leave no settings
// file behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "SimProcess.h"
#include "instance/SingleInstance.h"

namespace {

struct OptionCase {
  const char* name;
  const char* option;
  std::string expectedStart;
};

void PrintTo(const OptionCase& c, std::ostream* out) {
  *out << c.name;
}

class InformationOption : public testing::TestWithParam<OptionCase> {};

TEST_P(InformationOption, PrintsAndEndsWithoutWindowOrLock) {
  const OptionCase& c = GetParam();
  TempDir dir;
  const std::string program = dir.File("velt4on-update");
  std::filesystem::copy_file(VELT4ON_PROGRAM_PATH, program);
  // A running copy holds the lock (in this test's own network namespace, which the program shares): the
  // option must not even look at it.
  SingleInstanceLock running;
  ASSERT_EQ(running.TryAcquire(), SingleInstanceLock::Outcome::Acquired);

  // No display: a program that got as far as its window would fail here.
  const std::string output = dir.File("output");
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" \"$1\" >\"$2\"",
                        program, c.option, output},
                       {"QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + dir.File("config")}, 30),
            0);
  const std::string printed = ReadTextFile(output);
  EXPECT_EQ(printed.rfind(c.expectedStart, 0), 0u) << printed;
  EXPECT_FALSE(std::filesystem::exists(dir.File("velt4on-update.ini")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("config")));
}

INSTANTIATE_TEST_SUITE_P(
    Options, InformationOption,
    testing::Values(OptionCase{"Version", "--version",
                               std::string("velt4on-update ") + VELT4ON_VERSION + "\n"},
                    OptionCase{"Help", "--help", "Usage: velt4on-update [--help | --version]\n"},
                    OptionCase{"ShortHelp", "-h", "Usage: velt4on-update [--help | --version]\n"}),
    testing::PrintToStringParamName());

}  // namespace
