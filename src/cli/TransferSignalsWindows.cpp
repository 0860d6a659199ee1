#include "lang/WindowsApi.h"

#include <string>
#include <utility>

#include "cli/TransferSignals.h"

namespace {

const std::string* heldNotice = nullptr;
volatile LONG requested = 0;

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD) {
  InterlockedExchange(&requested, 1);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), heldNotice->data(), static_cast<DWORD>(heldNotice->size()),
              &written, nullptr);
  // Handled: the process goes on (a closing console still ends it after its grace time).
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
  armed_ = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

bool TransferSignals::Disarm() {
  if (!armed_) {
    return false;
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  armed_ = false;
  return InterlockedCompareExchange(&requested, 0, 0) != 0;
}

bool TransferSignals::Requested() const {
  return armed_ && InterlockedCompareExchange(&requested, 0, 0) != 0;
}
