#include <QSocketNotifier>

#include "app/MainForm.h"

void TMainForm::WatchHotplug(HotplugWatch* watch) {
  link_->SetHotplugWatch(watch);
  if (watch == nullptr || watch->Descriptor() < 0) {
    return;
  }
  // Taking the events in quiets the descriptor and wakes a wait; the poll sees their count on its next tick.
  auto* notifier = new QSocketNotifier(watch->Descriptor(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [watch] { watch->Changes(); });
}
