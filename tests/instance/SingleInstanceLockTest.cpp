#include <gtest/gtest.h>

#ifdef _WIN32
#include "lang/WindowsApi.h"
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "OwnNetwork.h"
#endif

#include "instance/SingleInstance.h"

namespace {

class SingleInstanceLockTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifndef _WIN32
    // Apart from copies of the program and tests that run beside this one.
    EnterOwnNetworkNamespace();
#endif
  }
};

TEST_F(SingleInstanceLockTest, OnlyOneHolderAtATimeEvenWithinOneProcess) {
  SingleInstanceLock first;
  SingleInstanceLock second;
  ASSERT_EQ(first.TryAcquire(), SingleInstanceLock::Outcome::Acquired) << first.Problem();
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  first.Release();
  EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Outcome::Acquired) << second.Problem();
  // Leaving its holder, the lock goes too.
  {
    SingleInstanceLock third;
    EXPECT_EQ(third.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  }
  second.Release();
  SingleInstanceLock fourth;
  EXPECT_EQ(fourth.TryAcquire(), SingleInstanceLock::Outcome::Acquired) << fourth.Problem();
}

#ifndef _WIN32
// A copy that takes no knocks while its queue of them is full (stopped, or still starting in a burst of
// starts) still runs: a later copy is refused, never takes its place.
TEST_F(SingleInstanceLockTest, AHolderWhoseQueueOfKnocksIsFullStillHoldsIt) {
  const std::string name = SingleInstanceLock::Name().substr(1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const auto* target = reinterpret_cast<const sockaddr*>(&address);
  const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(holder, target, length), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  std::vector<int> knocks;
  for (;;) {
    const int knock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(knock, target, length) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      ::close(knock);
      break;
    }
    knocks.push_back(knock);
  }
  SingleInstanceLock later;
  EXPECT_EQ(later.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere) << later.Problem();
  for (const int knock : knocks) {
    ::close(knock);
  }
  ::close(holder);
}
#endif

#ifdef _WIN32
// The lock is the mutex QOR_VELT4ON_UPDATE of the session: a mutex of that name, whoever made it, is a
// running copy, and the name is the one in the session's own namespace.
TEST_F(SingleInstanceLockTest, IsTheSessionsNamedMutex) {
  EXPECT_EQ(SingleInstanceLock::Name(), "QOR_VELT4ON_UPDATE");
  HANDLE other = ::CreateMutexA(nullptr, FALSE, "Local\\QOR_VELT4ON_UPDATE");
  ASSERT_NE(other, nullptr);
  SingleInstanceLock lock;
  EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::HeldElsewhere);
  ::CloseHandle(other);
  ASSERT_EQ(lock.TryAcquire(), SingleInstanceLock::Outcome::Acquired) << lock.Problem();
  HANDLE held = ::OpenMutexA(SYNCHRONIZE, FALSE, "Local\\QOR_VELT4ON_UPDATE");
  EXPECT_NE(held, nullptr) << "error " << ::GetLastError();
  if (held != nullptr) {
    ::CloseHandle(held);
  }
  // The lock's own descriptor for knocks exists only on Linux.
  EXPECT_EQ(lock.RequestDescriptor(), -1);
  EXPECT_FALSE(lock.TakeFrontRequests());
}
#endif

}  // namespace
