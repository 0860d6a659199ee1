#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into a call on the event loop, and ignores SIGPIPE for the
// whole run (on POSIX systems): the handler only writes a byte into a pipe, and the loop reads it and calls
// `onSignal`, where anything may be done. One instance at a time; it restores the previous handling of the
// four when destroyed.
class SignalClose : public QObject {
  Q_OBJECT

 public:
  explicit SignalClose(std::function<void()> onSignal, QObject* parent = nullptr);
  ~SignalClose() override;
  SignalClose(const SignalClose&) = delete;
  SignalClose& operator=(const SignalClose&) = delete;

 private:
  void Drain();

  std::function<void()> onSignal_;
  // Set once the handlers are in place; null when another instance holds them or the pipe failed.
  QSocketNotifier* notifier_ = nullptr;
};
