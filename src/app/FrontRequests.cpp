/*
 * Turns activity on the lock's descriptor into a call of the stored callback, delivered by the
 * event loop.
 */
#include "app/FrontRequests.h"

#include <QSocketNotifier>

#include "instance/SingleInstance.h"

FrontRequests::FrontRequests(SingleInstanceLock& lock, std::function<void()> bringToFront, QObject* parent)
    : QObject(parent), lock_(lock), bringToFront_(std::move(bringToFront)) {
  const int descriptor = lock_.RequestDescriptor();
  if (descriptor < 0) {
    return;
  }
  notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // The notifier fires again while the descriptor stays readable, so TakeFrontRequests runs even
    // with an empty callback.
    if (lock_.TakeFrontRequests() && bringToFront_) {
      bringToFront_();
    }
  });
}
