// The window as the Windows program builds it (the static Qt, its Windows platform plugin, Qt's Russian texts
// built in, the SetupAPI/HID.DLL transport), driven from inside by clicks as a user would. A window needs a
// display, and the controller comes from velt4on-sim outside Wine, so scripts/windows-check runs this program
// itself, under Xvfb, apart from ctest:
// - WindowLanguage.*: without a controller, the caption (Qt's and the one Windows shows) and a question box
//   in each language; run in an English Windows, where "Да" and "Нет" can only be Qt's texts built in;
// - WindowUnderSim.*: under velt4on-sim with the controller in its loader, the window shows it, and one click
//   updates it from the file VELT4ON_CHECK_FILE (a Windows path) through the open-file dialog in Russian;
//   windows-check compares the controller's flash with the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QToolButton>
#include <QWindow>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "WindowDriving.h"
#include "app/FormWidgets.h"
#include "app/MainForm.h"
#include "app/MessageBoxes.h"
#include "lang/WindowsApi.h"
#include "link/SystemHidTransport.h"

namespace {

// Wine's HID bus takes seconds to install a controller after Wine starts; a hang is far beyond.
constexpr int kConnectLimitMs = 20000;

constexpr int kQuestionBox = 0x20;
constexpr int kAnswerNo = 7;

// The window over a settings file of its own in `language` (0 Russian, 1 English), shown and exposed.
class ShownWindow {
 public:
  explicit ShownWindow(int language) : transport_(MakeSystemHidTransport()) {
    settingsPath_ = dir_.FilePath("velt4on-update.ini");
    std::ofstream(PathFromUtf8(settingsPath_)) << "[MainSettings]\nLang=" << language << "\n";
    form_ = std::make_unique<TMainForm>(*transport_, settingsPath_);
    form_->show();
    exposed_ = WaitFor([&] { return form_->windowHandle() != nullptr && form_->windowHandle()->isExposed(); },
                       10000);
  }
  ~ShownWindow() {
    form_->close();
    form_.reset();
  }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

  TMainForm& Form() { return *form_; }
  bool Exposed() const { return exposed_; }

 private:
  ScratchDirectory dir_;
  std::string settingsPath_;
  std::unique_ptr<HidTransport> transport_;
  std::unique_ptr<TMainForm> form_;
  bool exposed_ = false;
};

// The title Windows itself holds for the window: what the taskbar and the task switcher show.
std::string NativeTitle(const QWidget& window) {
  const HWND handle = reinterpret_cast<HWND>(window.winId());
  wchar_t title[512] = {};
  const int length = GetWindowTextW(handle, title, 512);
  return QString::fromWCharArray(title, length).toStdString();
}

struct LanguageCase {
  const char* name;
  int language;
  std::string caption;
  std::vector<std::string> questionButtons;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(WindowLanguage, ShowsItsCaptionAndAsksInTheLanguage) {
  ShownWindow window(GetParam().language);
  ASSERT_TRUE(window.Exposed());
  EXPECT_EQ(window.Form().windowTitle().toStdString(), GetParam().caption);
  EXPECT_EQ(NativeTitle(window.Form()), GetParam().caption);

  BoxRecorder boxes;
  EXPECT_EQ(ShowMessageBox(kQuestionBox, "?", &window.Form()), kAnswerNo);
  ASSERT_EQ(boxes.Buttons().size(), 1U);
  EXPECT_EQ(boxes.Buttons()[0], GetParam().questionButtons);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WindowLanguage,
    testing::Values(LanguageCase{"Russian",
                                 0,
                                 "Программа обновления QOR VELT4ON. Версия 1.01 ( QOR firmware service )",
                                 {"Да", "Нет"}},
                    LanguageCase{"English",
                                 1,
                                 "Update program QOR VELT4ON. Version 1.01 ( QOR firmware service )",
                                 {"Yes", "No"}}),
    [](const testing::TestParamInfo<LanguageCase>& languageCase) {
      return std::string(languageCase.param.name);
    });

TEST(WindowUnderSim, ShowsTheControllerAndUpdatesItThroughTheDialogInRussian) {
  // Read wide: the name is Cyrillic, which the ANSI environment of an English Windows cannot hold.
  const std::string file = qEnvironmentVariable("VELT4ON_CHECK_FILE").toStdString();
  ASSERT_FALSE(file.empty()) << "VELT4ON_CHECK_FILE names the update file";
  ShownWindow window(0);
  ASSERT_TRUE(window.Exposed());
  TMainForm& form = window.Form();
  ASSERT_TRUE(
      WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled() && form.SpeedButtonReset->isEnabled(); },
              kConnectLimitMs))
      << "no controller: " << form.StatusText();
  EXPECT_EQ(form.StatusText().rfind("Контроллер \"QOR-NOVRA-BOOT\" подключен", 0), 0U) << form.StatusText();

  BoxRecorder boxes;
  FileChooser chooser(file);
  // The click returns when the update has ended.
  form.SpeedButtonUpdateDevice->click();
  ASSERT_TRUE(chooser.Answered());
  EXPECT_EQ(chooser.Title(), "Выбор файла обновления прошивки устройства");
  EXPECT_EQ(chooser.AcceptText(), "Открыть");
  EXPECT_EQ(chooser.FileNameLabel(), "Имя файла:");
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(form.PanelMenu->text().toStdString(), "Устройство обновлено до версии 1.01");
  EXPECT_EQ(form.CGaugeProgressProcent->value(), form.CGaugeProgressProcent->maximum());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
