#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "cli/TransferSignals.h"

namespace {

// Every signal that ends a program by default and can be caught; SIGPIPE is ignored for the whole run.
constexpr std::array<int, 4> kHeldSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler may touch: set before it is installed, read-only while it is.
const std::string* heldNotice = nullptr;
volatile std::sig_atomic_t requested = 0;
std::array<struct sigaction, kHeldSignals.size()> previousActions{};

extern "C" void OnHeldSignal(int) {
  requested = 1;
  // Only write(2) here: it is safe in a handler. Each request repeats the notice.
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, heldNotice->data(), heldNotice->size());
  errno = savedErrno;
}

}  // namespace

TransferSignals::TransferSignals(std::string notice) : notice_(std::move(notice)) {}

TransferSignals::~TransferSignals() {
  Disarm();
}

void TransferSignals::Arm() {
  if (armed_) {
    return;
  }
  heldNotice = &notice_;
  requested = 0;
  struct sigaction action {};
  action.sa_handler = OnHeldSignal;
  sigemptyset(&action.sa_mask);
  for (const int held : kHeldSignals) {
    sigaddset(&action.sa_mask, held);
  }
  // The transfer's reads, writes and sleeps go on as if nothing came.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    ::sigaction(kHeldSignals[i], &action, &previousActions[i]);
  }
  armed_ = true;
}

bool TransferSignals::Disarm() {
  if (!armed_) {
    return false;
  }
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    ::sigaction(kHeldSignals[i], &previousActions[i], nullptr);
  }
  armed_ = false;
  heldNotice = nullptr;
  return requested != 0;
}

bool TransferSignals::Requested() const {
  return armed_ && requested != 0;
}

void IgnoreClosedStreams() {
  // A reader that leaves (`| head`) makes writes fail with EPIPE, which the streams ignore, instead of
  // ending the program in the middle of an update or losing its exit code.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}
