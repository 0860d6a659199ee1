#include "app/ExitAfterFirstFrame.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWindow>
#include <cstdlib>

namespace {

constexpr const char* kExitAfterShowVariable = "VELT4ON_EXIT_AFTER_SHOW";

// Sees every event; the first expose of a window is painted and flushed by the window's own handler, after
// which the queued exit runs.
class FirstFrameExit : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!queued_ && event->type() == QEvent::Expose) {
      const auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr && window->isExposed()) {
        queued_ = true;
        QMetaObject::invokeMethod(
            this, [] { std::_Exit(0); }, Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  bool queued_ = false;
};

}  // namespace

void ExitAfterFirstFrameIfAsked(QCoreApplication& application) {
  if (!qEnvironmentVariableIsSet(kExitAfterShowVariable)) {
    return;
  }
  application.installEventFilter(new FirstFrameExit(&application));
}
