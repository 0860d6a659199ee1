/*
 * Runs the firmware update with its file taken from a recorded file dialog and recorded settings,
 * and checks how the two work together. A run reads the controller's identity, opens the settings,
 * shows the dialog in the directory of the stored path, and stores a chosen path before the file
 * is opened. Tests set up the rig, connect, queue dialog answers and only then run; afterwards
 * they read the dialogs, boxes, log and settings that were recorded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "RecordingFileChoice.h"
#include "UpdateRig.h"
#include "app/UpdateFileChoice.h"
#include "lang/Utf8Path.h"
#include "update/UpdateProcedure.h"

namespace {

// The update as the window runs it: its file from the dialog, its folder remembered in the settings.
struct ChoiceRig : UpdateRig {
  using UpdateRig::UpdateRig;

  // The leading :: is needed: inside this struct the plain name means this method, which would
  // hide the function under test. The full result stays in `last` for later checks.
  UpdateOutcome RunUpdate() {
    last = ::RunUpdate(link, monitor, DialogFileSource(choice, env.shell), env.shell);
    return last.outcome;
  }
  // The next file dialog picks this path.
  void Choose(const std::string& path) { choice.dialogAnswers.push_back({DialogOutcome::Chosen, path}); }

  // Initialised after the UpdateRig base, so env.shell already exists when it is passed in.
  RecordingFileChoice choice{env.shell};
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Settings entry that holds the full path of the last chosen file, not just its directory.
constexpr const char* kStoredPathKey = "DirectoryProg/PROG";

struct DirectoryCase {
  const char* name;
  const char* stored;  // nullptr: no stored path
  const char* initialDirectory;
};

// Found by googletest through the parameter's type; without it a failure would print the struct as
// raw bytes.
void PrintTo(const DirectoryCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class UpdateDialog : public ::testing::TestWithParam<DirectoryCase> {};

// The dialog asks for an update file, starting in the directory of the last one chosen; cancelling it ends
// the update quietly with the controller's identity in the log and the stored path untouched.
TEST_P(UpdateDialog, OpensInTheStoredDirectoryAndCancelsQuietly) {
  const DirectoryCase& c = GetParam();
  ChoiceRig rig(Loader(100));
  rig.Connect();
  // A missing entry and an empty one are separate cases, though both must open the dialog with no
  // directory.
  if (c.stored != nullptr) {
    rig.choice.settings[kStoredPathKey] = c.stored;
  }
  // A copy of all settings, so the later comparison also catches an entry added by the run, not
  // only a changed path.
  const auto settingsBefore = rig.choice.settings;

  // No answer is queued, which stands for the user cancelling the dialog.
  rig.RunUpdate();

  const RecordingShell& shell = rig.env.shell;
  const RecordingFileChoice& choice = rig.choice;
  ASSERT_EQ(choice.dialogs.size(), 1u);
  EXPECT_EQ(choice.dialogs[0].initialDirectory, c.initialDirectory);
  EXPECT_EQ(choice.dialogs[0].title, "The choice of device firmware update file");
  EXPECT_EQ(choice.dialogs[0].filter, "*.LDR|*.LDR");
  EXPECT_EQ(choice.dialogs[0].defaultExtension, "LDR");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(choice.settings, settingsBefore);
  EXPECT_THAT(shell.log, ElementsAre("******************* Device *******************",
                                     "Controller          \"QOR-NOVRA-BOOT\"", "The serial number   100200",
                                     "Boot version        1.05", "Application version 1.00"));
}

// The directory is the stored path up to and including its last slash: "/srv/fw/main.LDR" gives
// "/srv/fw/", "/main.LDR" gives "/", and "main.LDR", having no slash, gives an empty string. The
// names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(StoredPaths, UpdateDialog,
                         ::testing::Values(DirectoryCase{"NoStoredPath", nullptr, ""},
                                           DirectoryCase{"EmptyStoredPath", "", ""},
                                           DirectoryCase{"FileInADirectory", "/srv/fw/main.LDR", "/srv/fw/"},
                                           DirectoryCase{"FileInTheRoot", "/main.LDR", "/"},
                                           DirectoryCase{"BareFileName", "main.LDR", ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UpdateDialogTexts, TitleFollowsTheLanguage) {
  ChoiceRig rig(Loader(100));
  rig.Connect();
  // Chosen before the run because both the dialog title and the log heading are taken from the
  // current language.
  SetLanguageIndex(0);
  rig.RunUpdate();
  ASSERT_EQ(rig.choice.dialogs.size(), 1u);
  EXPECT_EQ(rig.choice.dialogs[0].title, "Выбор файла обновления прошивки устройства");
  EXPECT_EQ(rig.env.shell.log.front(), "**************** Устройство ****************");
}

TEST(UpdateDialogMemory, RemembersAPathEvenWhenItsFileIsRejected) {
  ChoiceRig rig(Loader(100));
  rig.Connect();
  // Never written to disk, so the choice succeeds and opening the file fails. The message names
  // the file without its directory, while the settings keep the whole path.
  const std::string missing = (rig.Directory() / "missing.LDR").string();
  rig.Choose(missing);

  rig.RunUpdate();

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre("Error opening file \"missing.LDR\""));
  EXPECT_EQ(rig.choice.settings[kStoredPathKey], missing);

  rig.RunUpdate();
  ASSERT_EQ(rig.choice.dialogs.size(), 2u);
  // Appending an empty component gives the directory a trailing separator, matching the form in
  // which the dialog receives it.
  EXPECT_EQ(rig.choice.dialogs[1].initialDirectory, Utf8FromPath(rig.Directory() / ""));
}

TEST(UpdateDialogFailures, SettingsThatCannotBeOpenedEndTheUpdateWithTheirOwnMessage) {
  ChoiceRig rig(Loader(100));
  rig.Connect();
  rig.choice.settingsAvailable = false;
  // A file is ready to be chosen, so the empty dialog and write lists show that the run ended at
  // the settings.
  rig.Choose(rig.Write("fw.LDR", UpdateFileBuilder::ForVersion(123, 64)));

  rig.RunUpdate();

  EXPECT_THAT(rig.env.shell.BoxTexts(), ElementsAre(RecordingFileChoice::kSettingsUnavailableText));
  EXPECT_THAT(rig.choice.dialogs, IsEmpty());
  EXPECT_THAT(rig.ImageWrites(), IsEmpty());
}

TEST(UpdateDialogFailures, ADialogThatCannotBeCreatedIsReported) {
  ChoiceRig rig(Loader(100));
  rig.Connect();
  rig.choice.settings[kStoredPathKey] = "/srv/fw/main.LDR";
  // Unlike a cancelled dialog, which ends quietly, this outcome must produce an error box; the
  // stored path stays as it was in both.
  rig.choice.dialogAnswers.push_back({DialogOutcome::NotCreated, ""});

  rig.RunUpdate();

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text, "Failed to create the dialog");
  EXPECT_EQ(rig.choice.settings[kStoredPathKey], "/srv/fw/main.LDR");
}

TEST(UpdateDialogFailures, AnUnreadableControllerStopsTheUpdateBeforeTheDialog) {
  ChoiceRig rig(Loader(100));
  rig.Connect();
  rig.controller.Unplug();
  // Taken after connecting and unplugging, so that only lines written by the run itself would make
  // the comparison fail.
  const std::vector<std::string> logBefore = rig.env.shell.log;

  rig.RunUpdate();

  ASSERT_EQ(rig.env.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.env.shell.boxes[0].kind, kBoxError);
  EXPECT_EQ(rig.env.shell.boxes[0].text,
            "Error reading the device configuration\nController is disconnected");
  EXPECT_THAT(rig.choice.dialogs, IsEmpty());
  EXPECT_EQ(rig.env.shell.log, logBefore);
}

}  // namespace
