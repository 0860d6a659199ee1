// A full image transfer through the real hidapi adapter and velt4on-sim (or velt4on-usb), beside the raw cost
// of the ioctls underneath it, measured in the same run. Started plainly, it runs itself again under the
// harness.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LoaderHarness.h"
#include "link/CommandExchange.h"
#include "link/ControllerLink.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"
#include "link/LinkHooks.h"
#include "sim/UpdateFileBuilder.h"

namespace {

constexpr std::size_t kImageSize = 8190 + 32;
constexpr std::size_t kBlockSize = 32;
constexpr std::size_t kBlocks = (kImageSize + kBlockSize - 1) / kBlockSize;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr int kGetLimit = 1000;

// One SET of a feature report on the node and the GETs until its reply, as the exchange makes them per block
// (one GET, or more when the controller answers with empty replies first), without hidapi and the link around
// them.
bool RawPair(int descriptor) {
  CommandPacket request{};
  request[kPacketCommand] = CommandReadInfo;
  SealPacket(request);
  if (ioctl(descriptor, HIDIOCSFEATURE(kPacketSize), request.data()) != static_cast<int>(kPacketSize)) {
    return false;
  }
  for (int get = 0; get < kGetLimit; ++get) {
    CommandPacket reply{};
    reply[kPacketReportId] = kReportId;
    if (ioctl(descriptor, HIDIOCGFEATURE(kPacketSize), reply.data()) != static_cast<int>(kPacketSize)) {
      return false;
    }
    if (reply[kPacketCommand] != 0) {
      return reply[kPacketCommand] == (CommandReadInfo | kWriteFlag);
    }
  }
  return false;
}

// Each iteration times as many raw SET + GET pairs as the transfer has blocks, then the transfer itself (the
// reported time), so both see the same machine state.
void BM_HidrawWriteBlocks(benchmark::State& state) {
  HidapiTransport hidapi;
  ControllerLink link(hidapi);
  const int descriptor = open("/dev/hidraw0", O_RDWR);
  const std::vector<std::uint8_t> image = VersionedImage(kImageSize, 0x0102);
  double rawSeconds = 0;
  double transferSeconds = 0;
  for (auto _ : state) {
    const auto rawStart = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kBlocks; ++i) {
      if (!RawPair(descriptor)) {
        state.SkipWithError("a raw feature report failed");
        break;
      }
    }
    rawSeconds += SecondsSince(rawStart);

    const auto transferStart = std::chrono::steady_clock::now();
    if (link.WriteBlocks(CommandWriteImage, 0, image.data(), image.size(), kBlockSize, {}) != LinkOk) {
      state.SkipWithError("the transfer failed");
      break;
    }
    const double elapsed = SecondsSince(transferStart);
    transferSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  close(descriptor);
  if (state.iterations() == 0 || rawSeconds <= 0) {
    return;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["blocks"] = static_cast<double>(kBlocks);
  const char* emptyReplies = std::getenv("VELT4ON_EMPTY_REPLIES");
  state.counters["empty_replies"] = emptyReplies != nullptr ? std::atof(emptyReplies) : 0.0;
  state.counters["raw_pair_us"] = rawSeconds * 1e6 / (iterations * kBlocks);
  state.counters["per_block_us"] = transferSeconds * 1e6 / (iterations * kBlocks);
  state.counters["ratio_to_raw"] = transferSeconds / rawSeconds;
}
BENCHMARK(BM_HidrawWriteBlocks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksUnderLoaderHarness(argc, argv);
}
