#include "lang/WindowsApi.h"

#include <string>
#include <utility>

#include "cli/TransferSignals.h"

namespace {

const std::string* heldNotice = nullptr;
volatile LONG requested = 0;
// Set while no transfer is under way; made once and kept, since a handler may still wait on it.
HANDLE transferOver = nullptr;

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  InterlockedExchange(&requested, 1);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), heldNotice->data(), static_cast<DWORD>(heldNotice->size()),
              &written, nullptr);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process as soon as a handler of these returns, else after its grace time (about 5 s
    // for a closing console, longer at shutdown). Returning only once the transfer is over gives it all of
    // that time; staying on afterwards leaves the program its own end, which follows at once since a
    // request is noted.
    ::WaitForSingleObject(transferOver, INFINITE);
    ::Sleep(INFINITE);
  }
  // Ctrl-C and Ctrl-Break: handled, the process goes on.
  return TRUE;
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
  InterlockedExchange(&requested, 0);
  if (transferOver == nullptr) {
    transferOver = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ::ResetEvent(transferOver);
  armed_ = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

bool TransferSignals::Disarm() {
  if (!armed_) {
    return false;
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  ::SetEvent(transferOver);
  armed_ = false;
  return InterlockedCompareExchange(&requested, 0, 0) != 0;
}

bool TransferSignals::Requested() const {
  return armed_ && InterlockedCompareExchange(&requested, 0, 0) != 0;
}

void IgnoreClosedStreams() {
  // Windows has no signal for a reader that leaves: the write fails, and the program goes on.
}
