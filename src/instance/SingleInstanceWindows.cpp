#include "lang/WindowsApi.h"
// After windows.h:
#include "instance/SingleInstance.h"

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

std::string SingleInstanceLock::Name() {
  return kSingleInstanceName;
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  Release();
  problem_.clear();
  // Creating an existing mutex opens it and says so: the test and the creation are one step. A name without
  // a "Global\" or "Local\" prefix lives in the session's namespace.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kSingleInstanceName);
  if (mutex == nullptr) {
    problem_ = "cannot create the mutex " + Name() + " (error " + std::to_string(::GetLastError()) + ")";
    return Outcome::Unavailable;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Outcome::HeldElsewhere;
  }
  held_ = reinterpret_cast<std::intptr_t>(mutex);
  return Outcome::Acquired;
}

void SingleInstanceLock::Release() {
  if (held_ != kNotHeld) {
    ::CloseHandle(reinterpret_cast<HANDLE>(held_));
    held_ = kNotHeld;
  }
}

int SingleInstanceLock::RequestDescriptor() const {
  return -1;
}

bool SingleInstanceLock::TakeFrontRequests() {
  return false;
}
