#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "SimulatedLink.h"
#include "link/CommandExchange.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  std::iota(data.begin(), data.end(), std::uint8_t{1});
  return data;
}

struct Write {
  int offset;
  int length;
  bool operator==(const Write&) const = default;
};

std::vector<Write> WritesReceived(EmulatedController& controller) {
  std::vector<Write> writes;
  for (const CommandPacket& report : controller.ReceivedReports()) {
    writes.push_back({PacketOffset(report), report[kPacketLength]});
  }
  return writes;
}

void PrintTo(const Write& write, std::ostream* out) {
  *out << "{" << write.offset << ", " << write.length << "}";
}

TEST(WriteBlocks, Writes70BytesAs32And32And6AtConsecutiveOffsets) {
  SimulatedLink link(LoaderConfig());
  const std::vector<std::uint8_t> data = Pattern(70);
  constexpr int kStart = 0x100;

  ASSERT_EQ(WriteBlocks(CommandWriteImage, kStart, data.data(), data.size(), 32), LinkOk);
  EXPECT_EQ(WritesReceived(link.controller),
            (std::vector<Write>{{kStart, 32}, {kStart + 32, 32}, {kStart + 64, 6}}));
  EXPECT_EQ(link.env.shell.progressSteps, (std::vector<int>{32, 32, 6}));
  const std::vector<std::uint8_t> flash = link.controller.FlashImage();
  ASSERT_EQ(flash.size(), kStart + data.size());
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin() + kStart, flash.end()), data);
}

TEST(WriteBlocks, ZeroBytesMakeOneEmptyWriteAndOneStepOfZero) {
  SimulatedLink link(LoaderConfig());
  ASSERT_EQ(WriteBlocks(CommandWriteImage, 96, nullptr, 0, 32), LinkOk);
  EXPECT_EQ(WritesReceived(link.controller), (std::vector<Write>{{96, 0}}));
  EXPECT_EQ(link.env.shell.progressSteps, (std::vector<int>{0}));
}

TEST(WriteBlocks, StopsAtTheFirstFailedBlockWithItsCode) {
  SimulatedLink link(LoaderConfig());
  link.controller.InjectFault(2, ReportFault::StatusResultError);
  const std::vector<std::uint8_t> data = Pattern(70);

  EXPECT_EQ(WriteBlocks(CommandWriteImage, 0, data.data(), data.size(), 32), LinkResultError);
  EXPECT_EQ(WritesReceived(link.controller), (std::vector<Write>{{0, 32}, {32, 32}}));
  EXPECT_EQ(link.env.shell.progressSteps, (std::vector<int>{32}));
}

// A controller pulled mid-transfer: the block whose send fails on the held handle counts as done (it may
// have arrived), but the next block finds no controller and the transfer stops there.
TEST(WriteBlocks, ControllerPulledMidTransferStopsAtTheNextBlock) {
  SimulatedLink link(LoaderConfig());
  link.controller.InjectFault(2, ReportFault::UnplugBefore);
  const std::vector<std::uint8_t> data = Pattern(128);

  EXPECT_EQ(WriteBlocks(CommandWriteImage, 0, data.data(), data.size(), 32), LinkDisconnected);
  EXPECT_EQ(WritesReceived(link.controller), (std::vector<Write>{{0, 32}}));
  EXPECT_EQ(link.env.shell.progressSteps, (std::vector<int>{32, 32}));
}

}  // namespace
