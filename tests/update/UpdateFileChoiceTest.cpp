/*
 * Runs updates around the choice of the file and checks what the shell was asked for: the dialog's
 * directory and texts, the log, the boxes and the stored path. Each test connects first, then
 * prepares settings, answers or a failure on the rig, and only then calls RunUpdate, which meets
 * them in turn. The stored path links one run to the next: a chosen path is saved, and its
 * directory opens the following dialog. Unavailable settings or an unreadable controller end the
 * run before a dialog appears.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "UpdateRig.h"
#include "lang/Utf8Path.h"
#include "update/UpdateProcedure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds the full path of the chosen file; the starting directory is derived from it at each run.
constexpr const char* kStoredPathKey = "DirectoryProg/PROG";

struct DirectoryCase {
  const char* name;
  const char* stored;  // nullptr: no stored path
  const char* initialDirectory;
};

void PrintTo(const DirectoryCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class UpdateDialog : public ::testing::TestWithParam<DirectoryCase> {};

// The dialog asks for an update file, starting in the directory of the last one chosen; cancelling it ends
// the update quietly with the controller's identity in the log and the stored path untouched.
TEST_P(UpdateDialog, OpensInTheStoredDirectoryAndCancelsQuietly) {
  const DirectoryCase& c = GetParam();
  UpdateRig rig(Loader(100));
  rig.Connect();
  if (c.stored != nullptr) {
    rig.env.shell.settings[kStoredPathKey] = c.stored;
  }
  // A copy, not a reference, so it keeps the state before the run. Comparing all the settings also
  // catches a key newly created in the NoStoredPath case.
  const auto settingsBefore = rig.env.shell.settings;

  rig.RunUpdate();

  const RecordingShell& shell = rig.env.shell;
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(shell.dialogs[0].initialDirectory, c.initialDirectory);
  EXPECT_EQ(shell.dialogs[0].title, "The choice of device firmware update file");
  EXPECT_EQ(shell.dialogs[0].filter, "*.LDR|*.LDR");
  EXPECT_EQ(shell.dialogs[0].defaultExtension, "LDR");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(shell.settings, settingsBefore);
  // The whole log must be these five lines, so anything left over from connecting would fail the
  // test.
  EXPECT_THAT(shell.log, ElementsAre("******************* Device *******************",
                                     "Controller          \"QOR-NOVRA-BOOT\"", "The serial number   100200",
                                     "Boot version        1.05", "Application version 1.00"));
}

// The directory is what precedes the file name, with its last slash kept: "/srv/fw/main.LDR" gives
// "/srv/fw/" and "/main.LDR" gives "/". Without a slash, or without a path, it is empty.
INSTANTIATE_TEST_SUITE_P(StoredPaths, UpdateDialog,
                         ::testing::Values(DirectoryCase{"NoStoredPath", nullptr, ""},
                                           DirectoryCase{"EmptyStoredPath", "", ""},
                                           DirectoryCase{"FileInADirectory", "/srv/fw/main.LDR", "/srv/fw/"},
                                           DirectoryCase{"FileInTheRoot", "/main.LDR", "/"},
                                           DirectoryCase{"BareFileName", "main.LDR", ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UpdateDialogTexts, TitleFollowsTheLanguage) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  // Switched after connecting, so the title and the log heading must take the language in force
  // during the run.
  SetLanguageIndex(0);
  rig.RunUpdate();
  ASSERT_EQ(rig.env.shell.dialogs.size(), 1u);
  EXPECT_EQ(rig.env.shell.dialogs[0].title, "Выбор файла обновления прошивки устройства");
  EXPECT_EQ(rig.env.shell.log.front(), "**************** Устройство ****************");
}

TEST(UpdateDialogMemory, RemembersAPathEvenWhenItsFileIsRejected) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  const std::string missing = (rig.Directory() / "missing.LDR").string();
  rig.Choose(missing);

  rig.RunUpdate();

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre("Error opening file \"missing.LDR\""));
  // The path is kept although opening the file failed, so the user can return to the same
  // directory in the second run below.
  EXPECT_EQ(rig.env.shell.settings[kStoredPathKey], missing);

  rig.RunUpdate();
  ASSERT_EQ(rig.env.shell.dialogs.size(), 2u);
  // Joining with an empty path appends the trailing separator that the starting directory carries.
  EXPECT_EQ(rig.env.shell.dialogs[1].initialDirectory, Utf8FromPath(rig.Directory() / ""));
}

TEST(UpdateDialogFailures, SettingsThatCannotBeOpenedEndTheUpdateWithTheirOwnMessage) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.env.shell.settingsAvailable = false;
  // A file is ready to be chosen, so the missing dialog and writes come from the settings failure
  // and not from the lack of a file.
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(123, 64)));

  rig.RunUpdate();

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre(RecordingShell::kSettingsUnavailableText));
  EXPECT_THAT(rig.env.shell.dialogs, IsEmpty());
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
}

TEST(UpdateDialogFailures, ADialogThatCannotBeCreatedIsReported) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  rig.env.shell.settings[kStoredPathKey] = "/srv/fw/main.LDR";
  // Unlike a cancelled dialog, which ends quietly, this outcome must show an error box. Its empty
  // path must not replace the stored one.
  rig.env.shell.dialogAnswers.push_back({DialogOutcome::NotCreated, ""});

  rig.RunUpdate();

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text, "Failed to create the dialog");
  EXPECT_EQ(rig.env.shell.settings[kStoredPathKey], "/srv/fw/main.LDR");
}

TEST(UpdateDialogFailures, AnUnreadableControllerStopsTheUpdateBeforeTheDialog) {
  UpdateRig rig(Loader(100));
  rig.Connect();
  // Unplugged only after connecting, so it is the update's own reading of the controller that
  // fails.
  rig.controller.Unplug();
  const std::vector<std::string> logBefore = rig.env.shell.log;

  rig.RunUpdate();

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text,
            "Error reading the device configuration\nController is disconnected");
  EXPECT_THAT(rig.env.shell.dialogs, IsEmpty());
  // The log is unchanged, so the failed read must come before the log is cleared or any identity
  // line is written.
  EXPECT_EQ(rig.env.shell.log, logBefore);
}

}  // namespace
