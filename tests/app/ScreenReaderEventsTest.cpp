#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "app/FormWidgets.h"
#include "app/ProgressStrip.h"

// What Qt tells a screen reader as the window changes. Qt sends these only while its accessibility is on,
// which takes an accessibility bus: this program runs under tests/app/on-accessibility-bus (see
// tests/app/CMakeLists.txt), and with its own main, since a network namespace of its own would cut it off
// from the session bus.

namespace {

// Every accessibility event the window sends, as (event, control's object name), while it lives. It takes the
// events from Qt in place of the bus.
class SentEvents {
 public:
  SentEvents() {
    recorder_ = this;
    previous_ = QAccessible::installUpdateHandler(&Record);
  }
  ~SentEvents() {
    QAccessible::installUpdateHandler(previous_);
    recorder_ = nullptr;
  }
  SentEvents(const SentEvents&) = delete;
  SentEvents& operator=(const SentEvents&) = delete;

  bool Saw(QAccessible::Event type, const QString& objectName) const {
    return std::find(events_.begin(), events_.end(), std::make_pair(type, objectName)) != events_.end();
  }
  void Clear() { events_.clear(); }

 private:
  static void Record(QAccessibleEvent* event) {
    if (recorder_ != nullptr && event->object() != nullptr) {
      recorder_->events_.emplace_back(event->type(), event->object()->objectName());
    }
  }

  static inline SentEvents* recorder_ = nullptr;
  QAccessible::UpdateHandler previous_ = nullptr;
  std::vector<std::pair<QAccessible::Event, QString>> events_;
};

struct EventCase {
  const char* name;
  std::function<void(TMainForm&)> change;
  QAccessible::Event event;
  const char* control;
};

using ScreenReaderEvents = WindowTest;

// A new status, a notice as it appears and goes, the gauge's progress and a language switch each reach the
// screen reader as an event on their control.
TEST_F(ScreenReaderEvents, StatusNoticeProgressAndLanguageAreAnnounced) {
  ASSERT_TRUE(QAccessible::isActive())
      << "Qt's accessibility is off: run under tests/app/on-accessibility-bus";
  const EventCase cases[] = {
      {"status", [](TMainForm& window) { window.SetStatusText("Controller is disconnected"); },
       QAccessible::NameChanged, "StatusBarPanel"},
      {"notice", [](TMainForm& window) { window.ShowNotice(0, 0, "The device is updated to version 2.03"); },
       QAccessible::NameChanged, "PanelMenu"},
      {"notice cleared", [](TMainForm& window) { window.Progress().ClearNotice(); }, QAccessible::NameChanged,
       "PanelMenu"},
      {"progress",
       [](TMainForm& window) {
         window.TransferStarted(100, "writing");
         window.BytesWritten(32);
       },
       QAccessible::ValueChanged, "CGaugeProgressProcent"},
      {"language, a button's name", [](TMainForm& window) { window.SetLanguage(1); },
       QAccessible::NameChanged, "SpeedButtonUpdateDevice"},
      {"language, a description", [](TMainForm& window) { window.SetLanguage(0); },
       QAccessible::DescriptionChanged, "SpeedButtonReset"},
  };
  SentEvents events;
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    c.change(*form);
    EXPECT_TRUE(events.Saw(c.event, c.control));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
