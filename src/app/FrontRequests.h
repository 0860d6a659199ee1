#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class SingleInstanceLock;

// Watches the single-instance lock from the event loop: when a later copy of the same user knocks, calls
// `bringToFront`. Where the lock offers nothing to watch (Windows), it does nothing.
class FrontRequests : public QObject {
  Q_OBJECT

 public:
  FrontRequests(SingleInstanceLock& lock, std::function<void()> bringToFront, QObject* parent = nullptr);

 private:
  SingleInstanceLock& lock_;
  std::function<void()> bringToFront_;
  QSocketNotifier* notifier_ = nullptr;
};
