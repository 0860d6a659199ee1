// The lock on a device node, tried on files of this test's own: the flock it rests on works the same on any
// file, and the descriptors here stand for the programs that would each open the node.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/NodeLock.h"

namespace {

class NodeLockTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velt4on-nodelock.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string File(const std::string& name) const { return directory_ + "/" + name; }

  std::string directory_;
};

TEST_F(NodeLockTest, OneHolderAtATimeUntilItLetsGoOrEnds) {
  const std::string node = File("hidraw0");
  std::ofstream(node).close();
  NodeLock first(node);
  {
    NodeLock second(node);
    ASSERT_EQ(first.TryLock(), DeviceClaim::Taken);
    EXPECT_EQ(first.TryLock(), DeviceClaim::Taken);
    EXPECT_EQ(second.TryLock(), DeviceClaim::HeldElsewhere);
    first.Unlock();
    EXPECT_EQ(second.TryLock(), DeviceClaim::Taken);
    EXPECT_EQ(first.TryLock(), DeviceClaim::HeldElsewhere);
  }
  // The holder's end lets go, however it ends.
  EXPECT_EQ(first.TryLock(), DeviceClaim::Taken);
}

// A node gone, or one that cannot be opened for reading, offers no lock: the exchange goes ahead unguarded.
// A FIFO in its place neither blocks the open nor fails.
TEST_F(NodeLockTest, ANodeThatCannotBeOpenedOffersNoLockAndAFifoDoesNotBlock) {
  NodeLock gone(File("missing"));
  EXPECT_EQ(gone.TryLock(), DeviceClaim::Unavailable);
  // Not opened again once it failed, even when the node comes back.
  std::ofstream(File("missing")).close();
  EXPECT_EQ(gone.TryLock(), DeviceClaim::Unavailable);

  const std::string fifo = File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  NodeLock piped(fifo);
  EXPECT_EQ(piped.TryLock(), DeviceClaim::Taken);
}

}  // namespace
