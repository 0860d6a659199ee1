#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/ProgressStrip.h"

namespace {

// What a screen reader learns of a control through Qt's accessibility interface (AT-SPI on Linux, UI
// Automation on Windows).
struct Spoken {
  QAccessible::Role role = QAccessible::NoRole;
  std::string name;
  std::string description;
};

Spoken SpokenOf(QAccessibleInterface* control) {
  if (control == nullptr) {
    return {};
  }
  return {control->role(), control->text(QAccessible::Name).toStdString(),
          control->text(QAccessible::Description).toStdString()};
}

Spoken SpokenOf(QObject* control) {
  return SpokenOf(QAccessible::queryAccessibleInterface(control));
}

// The accessible child of `parent` with this role and, where given, this name.
QAccessibleInterface* ChildWithRole(QObject* parent, QAccessible::Role role) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(parent);
  for (int i = 0; accessible != nullptr && i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (child != nullptr && child->role() == role) {
      return child;
    }
  }
  return nullptr;
}

struct ControlCase {
  const char* label;
  QAccessible::Role role;
  // The name in Russian and in English where the test knows it; else only that there is one.
  const char* russian;
  const char* english;
  // Whether the name is another in the other language (the language items keep theirs in both).
  bool translated;
};

// The window's visible controls as a screen reader meets them, with a controller absent, a transfer under
// way and a notice up, so that the gauge and the status text show.
class ScreenReader : public WindowTest {
 protected:
  std::map<std::string, Spoken> Controls() {
    std::map<std::string, Spoken> controls;
    const QWidget* const shown[] = {form->SpeedButtonUpdateDevice,
                                    form->SpeedButtonReset,
                                    form->MainToolBar,
                                    form->PanelMenu,
                                    form->CGaugeProgressProcent,
                                    form->PageControlMain,
                                    form->TabSheetMonitoring,
                                    form->Memo,
                                    form->StatusBar,
                                    form->StatusBarPanel,
                                    form->PopupMenu,
                                    form.get()};
    for (const QWidget* control : shown) {
      controls[control->objectName().toStdString()] = SpokenOf(const_cast<QWidget*>(control));
    }
    controls["tab"] =
        SpokenOf(ChildWithRole(form->PageControlMain->findChild<QTabBar*>(), QAccessible::PageTab));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form->PopupMenu);
    for (int i = 0; i < menu->childCount(); ++i) {
      const Spoken item = SpokenOf(menu->child(i));
      controls["menu item " + std::to_string(i)] = item;
    }
    return controls;
  }

  // The gauge at a quarter, and the status text of a transfer in the language of the moment.
  void ShowEverything() {
    form->TransferStarted(200, LanguageIndex() == 0 ? "Запись" : "Writing");
    form->BytesWritten(50);
  }
};

TEST_F(ScreenReader, EveryVisibleControlHasANameAndRoleInBothLanguagesThatFollowTheSwitch) {
  const std::map<std::string, ControlCase> expected = {
      {"SpeedButtonUpdateDevice",
       {"update button", QAccessible::Button, "Обновление ПО устройства", "Firmware update", true}},
      {"SpeedButtonReset", {"reset button", QAccessible::Button, "Сброс устройства", "Reset device", true}},
      {"MainToolBar", {"toolbar", QAccessible::ToolBar, nullptr, nullptr, true}},
      {"PanelMenu", {"notice strip", QAccessible::StaticText, nullptr, nullptr, true}},
      {"CGaugeProgressProcent", {"gauge", QAccessible::ProgressBar, nullptr, nullptr, true}},
      {"PageControlMain", {"pages", QAccessible::Client, nullptr, nullptr, true}},
      {"TabSheetMonitoring", {"page", QAccessible::Client, "Мониторинг", "Monitoring", true}},
      {"tab", {"tab", QAccessible::PageTab, "Мониторинг", "Monitoring", true}},
      {"Memo", {"log pane", QAccessible::EditableText, nullptr, nullptr, true}},
      {"StatusBar", {"status bar", QAccessible::StatusBar, nullptr, nullptr, true}},
      {"StatusBarPanel", {"status text", QAccessible::StaticText, "Запись", "Writing", true}},
      {"PopupMenu", {"popup menu", QAccessible::PopupMenu, nullptr, nullptr, true}},
      {"menu item 0", {"debug item", QAccessible::MenuItem, "Отладка", "Debug", true}},
      {"menu item 1", {"exchange log item", QAccessible::MenuItem, "Лог обмена", "Communication log", true}},
      {"menu item 2", {"language item", QAccessible::MenuItem, "Язык/Language", "Язык/Language", false}},
      {"MainForm", {"window", QAccessible::Window, nullptr, nullptr, true}},
  };
  std::map<std::string, Spoken> spoken[2];
  for (const int language : {1, 0}) {
    form->SetLanguage(language);
    ShowEverything();
    spoken[language] = Controls();
    for (const auto& [key, control] : expected) {
      SCOPED_TRACE(std::string(control.label) + (language == 0 ? " in Russian" : " in English"));
      ASSERT_EQ(spoken[language].count(key), 1u);
      const Spoken& heard = spoken[language][key];
      EXPECT_EQ(heard.role, control.role);
      EXPECT_FALSE(heard.name.empty());
      const char* name = language == 0 ? control.russian : control.english;
      if (name != nullptr) {
        EXPECT_EQ(heard.name, name);
      }
    }
  }
  for (const auto& [key, control] : expected) {
    SCOPED_TRACE(control.label);
    EXPECT_EQ(spoken[0][key].name != spoken[1][key].name, control.translated)
        << spoken[0][key].name << " / " << spoken[1][key].name;
  }
  // The buttons say what they do beyond their names, in the language of the moment.
  EXPECT_EQ(spoken[1]["SpeedButtonUpdateDevice"].description,
            "Choose an update file and write it to the controller");
  EXPECT_NE(spoken[0]["SpeedButtonReset"].description, spoken[1]["SpeedButtonReset"].description);
}

// A control added to the window without a name for screen readers shows up here: every visible widget
// that the window names is either in the table above or a container a reader passes through.
TEST_F(ScreenReader, NoNamedVisibleWidgetIsLeftWithoutAName) {
  const std::set<std::string> containers = {"MainPanel", "Bevel1"};
  for (const int language : {0, 1}) {
    form->SetLanguage(language);
    ShowEverything();
    for (QWidget* widget : form->findChildren<QWidget*>()) {
      const std::string name = widget->objectName().toStdString();
      if (name.empty() || name.starts_with("qt_") || !widget->isVisible() || containers.count(name) != 0) {
        continue;
      }
      SCOPED_TRACE(name);
      EXPECT_FALSE(SpokenOf(widget).name.empty());
    }
  }
}

TEST_F(ScreenReader, GaugeSaysHowFarTheTransferIs) {
  form->TransferStarted(200, "writing");
  form->BytesWritten(50);
  QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(form->CGaugeProgressProcent);
  ASSERT_NE(gauge, nullptr);
  ASSERT_NE(gauge->valueInterface(), nullptr);
  EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 50);
  EXPECT_EQ(gauge->valueInterface()->maximumValue().toInt(), 200);
  form->BytesWritten(150);
  EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 200);
}

struct AnnouncementCase {
  const char* name;
  std::function<void(TMainForm&)> change;
  const char* control;
  // What the control is called afterwards.
  const char* spoken;
};

// A new status and a notice become the names of their controls, which is what a screen reader hears of them
// (Qt tells it of the new name as it changes); a cleared notice leaves the strip its own name.
TEST_F(ScreenReader, StatusAndNoticeAreTheNamesOfTheirControlsAsTheyChange) {
  const AnnouncementCase cases[] = {
      {"status", [](TMainForm& window) { window.SetStatusText("Controller is disconnected"); },
       "StatusBarPanel", "Controller is disconnected"},
      {"another status", [](TMainForm& window) { window.SetStatusText("Controller \"QOR-NOVRA-APPL\""); },
       "StatusBarPanel", "Controller \"QOR-NOVRA-APPL\""},
      {"notice",
       [](TMainForm& window) { window.ShowNotice(0, 500, "The device is updated to version 2.03"); },
       "PanelMenu", "The device is updated to version 2.03"},
      {"notice in the other language", [](TMainForm& window) { window.SetLanguage(1); }, "PanelMenu",
       "The device is updated to version 2.03"},
      {"notice cleared", [](TMainForm& window) { window.Progress().ClearNotice(); }, "PanelMenu", "Notice"},
      {"strip in Russian", [](TMainForm& window) { window.SetLanguage(0); }, "PanelMenu", "Уведомление"},
  };
  for (const AnnouncementCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*form);
    QObject* control = form->findChild<QObject*>(c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(SpokenOf(control).name, c.spoken);
  }
}

}  // namespace
