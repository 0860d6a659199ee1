#include "app/SignalClose.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace {

// Every signal that ends a program by default and can be caught, SIGPIPE aside (ignored): each is a close
// like the others, never an end in the middle of an update. SIGHUP comes when the terminal the program was
// started from is closed, SIGQUIT from Ctrl-\ there.
constexpr std::array<int, 4> kCloseSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

std::array<int, 2> wakePipe{-1, -1};
std::array<struct sigaction, kCloseSignals.size()> previousActions{};

extern "C" void OnCloseSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already holds a pending wake-up.
  [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

SignalClose::SignalClose(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  // For the whole run: a standard stream whose reader has gone fails its writes instead of ending the
  // program.
  ::signal(SIGPIPE, SIG_IGN);
  if (wakePipe[0] >= 0 || ::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) {
    ::sigaction(kCloseSignals[i], &action, &previousActions[i]);
  }
}

SignalClose::~SignalClose() {
  if (notifier_ == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < kCloseSignals.size(); ++i) {
    ::sigaction(kCloseSignals[i], &previousActions[i], nullptr);
  }
  delete notifier_;
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  wakePipe = {-1, -1};
}

void SignalClose::Drain() {
  std::array<char, 64> bytes{};
  while (::read(wakePipe[0], bytes.data(), bytes.size()) > 0) {
  }
  if (onSignal_) {
    onSignal_();
  }
}
