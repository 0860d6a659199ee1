#include "app/ProgressStrip.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/FormWidgets.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"

namespace {
// The strip reaches to this many pixels short of the toolbar's right edge while the gauge runs.
constexpr int kStripRightGap = 5;

constexpr BilingualText kStripName = BILINGUAL("Уведомление", "Notice");
}  // namespace

ProgressStrip::ProgressStrip(Panel& strip, QProgressBar& gauge, QTimer& universalTimer, QTimer& flashTimer,
                             ProgressStripHost host)
    : strip_(strip),
      gauge_(gauge),
      universalTimer_(universalTimer),
      flashTimer_(flashTimer),
      host_(std::move(host)) {}

// The gauge's position: the sum stepped so far, kept between 0 and the maximum.
int ProgressStrip::GaugePosition() const {
  return maximum_ > 0 ? std::clamp(progressSum_, 0, maximum_) : 0;
}

void ProgressStrip::ShowGaugePosition() {
  // A range of 0 to 0 would turn the bar into a busy indicator; an empty operation shows 0 % instead.
  if (maximum_ > 0) {
    gauge_.setRange(0, maximum_);
    gauge_.setValue(GaugePosition());
  } else {
    gauge_.setRange(0, 1);
    gauge_.setValue(0);
  }
}

void ProgressStrip::ProgressStart(int total, const std::string& statusText) {
  savedStatusText_ = CutUtf8(statusText, kMaxFormattedText);
  host_.setStatusText(savedStatusText_);
  maximum_ = total;
  progressSum_ = 0;
  ShowGaugePosition();

  const int width = host_.toolBarWidth() - strip_.x() - kStripRightGap;
  strip_.resize(width, strip_.height());
  gauge_.resize(width, gauge_.height());
  gauge_.setVisible(true);
  // Draw the gauge and the status text before the operation goes on.
  host_.processEvents();
}

void ProgressStrip::ProgressStep(int amount) {
  if (GaugePosition() >= maximum_) {
    return;
  }
  if (gauge_.isHidden()) {
    // A poll hid the gauge and wrote its own status text in the meantime.
    host_.setStatusText(savedStatusText_);
    gauge_.setVisible(true);
  }
  // The sum wraps like the 32-bit counter it is, instead of overflowing.
  progressSum_ = static_cast<int>(static_cast<unsigned>(progressSum_) + static_cast<unsigned>(amount));
  ShowGaugePosition();
  host_.processEvents();
}

void ProgressStrip::ProgressHide() {
  if (!gauge_.isHidden()) {
    gauge_.setVisible(false);
  }
}

void ProgressStrip::ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) {
  ScheduleOnce(nullptr, 0);
  strip_.setVisible(true);
  strip_.setText(QString::fromUtf8(CutUtf8(text, kMaxFormattedText)));
  NameForScreenReaders();
  if (clearAfterMs != 0) {
    ScheduleOnce([this] { ClearNotice(); }, clearAfterMs);
  }
  if (blinkIntervalMs > 0) {
    flashTimer_.setInterval(blinkIntervalMs);
    flashTimer_.start();
  } else {
    flashTimer_.stop();
    strip_.setVisible(true);
  }
}

void ProgressStrip::ClearNotice() {
  flashTimer_.stop();
  ScheduleOnce(nullptr, 0);
  strip_.setVisible(true);
  strip_.clear();
  NameForScreenReaders();
}

void ProgressStrip::NameForScreenReaders() {
  strip_.setAccessibleName(strip_.text().isEmpty() ? QString::fromUtf8(SelectText(kStripName))
                                                   : strip_.text());
}

void ProgressStrip::ScheduleOnce(std::function<void()> callback, int intervalMs) {
  if (callback && intervalMs > 0) {
    armedCallback_ = std::move(callback);
    universalTimer_.setInterval(intervalMs);
    universalTimer_.start();
  } else {
    universalTimer_.stop();
  }
}

void ProgressStrip::UniversalTimerTimer() {
  // A copy, so that a callback that arms another one does not destroy itself while it runs.
  const std::function<void()> callback = armedCallback_;
  if (callback) {
    callback();
  }
}

void ProgressStrip::TimerFlashTimer() {
  strip_.setVisible(strip_.isHidden());
}
