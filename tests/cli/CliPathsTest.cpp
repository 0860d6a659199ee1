// Paths are UTF-8 throughout the program: a Cyrillic update file and exchange log are found and written under
// their own names (Windows would read narrow names in its ANSI code page), and a name that is not UTF-8 is
// refused as missing without an exception escaping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CliRig.h"
#include "cli/ExitCodes.h"
#include "lang/Utf8Path.h"

namespace {

UpdateFileBuilder NewerFile() {
  return UpdateFileBuilder::ForVersion(101, 1000);
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CliPaths, UpdatesFromACyrillicFileAndLogsToACyrillicPath) {
  CliRig rig;
  EmulatedController& controller = rig.Add(ControllerConfig{});
  const std::string file = rig.Write("прошивка-1.01.LDR", NewerFile());
  const std::string log = Utf8FromPath(rig.Directory() / PathFromUtf8("журнал обмена.log"));

  ASSERT_EQ(rig.Run({"check", file}), kExitDone) << rig.err;
  EXPECT_NE(rig.out.find("прошивка-1.01.LDR"), std::string::npos) << rig.out;

  ASSERT_EQ(rig.Run({"update", file, "--log", log}), kExitDone) << rig.err;
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(NewerFile().Build()));
  const std::string logged = ReadAll(log);
  EXPECT_NE(logged.find("> CMD:82 OFFSET:1024 LEN:08"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"прошивка-1.01.LDR\""), std::string::npos) << logged;
}

TEST(CliPaths, ANameThatIsNotUtf8IsMissingNotAnException) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  const std::string folder = Utf8FromPath(rig.Directory());
  for (const std::string name : {"\xFF\xFE.LDR", "\xD0.LDR", "\xED\xA0\x80.LDR"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string path = folder + "/" + name;
    EXPECT_EQ(rig.Run({"check", path}), kExitFileRejected) << rig.err;
    EXPECT_NE(rig.err.find("no such file"), std::string::npos) << rig.err;
    EXPECT_EQ(rig.Run({"update", path, "-y"}), kExitFileRejected) << rig.err;
  }
}

}  // namespace
