/*
 * Lets one copy run at a time by keeping a named mutex open: its existence is the lock, so nobody
 * needs to own it.
 */
#include "app/SingleInstance.h"

#include "lang/WindowsApi.h"

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

std::string SingleInstanceLock::Name() {
  return kSingleInstanceName;
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
  // Without this, a second call on the same object would find its own mutex and report
  // HeldElsewhere.
  Release();
  problem_.clear();
  // Creating an existing mutex opens it and says so: the test and the creation are one step.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kSingleInstanceName);
  if (mutex == nullptr) {
    problem_ = "cannot create the mutex " + Name() + " (error " + std::to_string(::GetLastError()) + ")";
    return Outcome::Unavailable;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Outcome::HeldElsewhere;
  }
  mutex_ = mutex;
  return Outcome::Acquired;
}

void SingleInstanceLock::Release() {
  if (mutex_ != nullptr) {
    ::CloseHandle(static_cast<HANDLE>(mutex_));
    mutex_ = nullptr;
  }
}

// There is no lock file here, so no descriptor to offer.
int SingleInstanceLock::RequestDescriptor() const {
  return -1;
}

bool SingleInstanceLock::TakeFrontRequests() {
  return false;
}
