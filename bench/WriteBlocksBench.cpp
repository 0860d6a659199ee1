#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "link/CommandExchange.h"
#include "link/ControllerLink.h"
#include "link/DeviceHandle.h"
#include "link/LinkHooks.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"
#include "sim/UpdateFileBuilder.h"

// A full transfer as the update makes it: the largest image (8190 bytes) plus the 32 bytes sent behind it,
// in 32-byte blocks, to a loader on the in-process bus.

namespace {

constexpr std::size_t kImageSize = 8190 + 32;
constexpr std::size_t kBlockSize = 32;
constexpr std::size_t kBlocks = (kImageSize + kBlockSize - 1) / kBlockSize;

ControllerConfig LoaderWithLatency(std::uint32_t latencyUs) {
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  config.quietBootMs = 0x7FFFFFFF;  // stays in the loader for the whole run
  config.reportLatencyUs = latencyUs;
  return config;
}

// The link wired to one emulated loader, with the host hooks at their defaults (steady clock, no events).
struct BenchLink {
  explicit BenchLink(std::uint32_t latencyUs) : controller(LoaderWithLatency(latencyUs), SteadyTickCount) {
    transport.AddDevice({.path = "bench-0"}, controller);
  }
  BenchLink(const BenchLink&) = delete;
  BenchLink& operator=(const BenchLink&) = delete;

  std::uint64_t Reports() {
    const ControllerTraffic traffic = controller.Traffic();
    return traffic.sets + traffic.gets;
  }

  EmulatedController controller;
  SimTransport transport;
  ControllerLink link{transport};
};

bool TransferImage(benchmark::State& state, BenchLink& link, const std::vector<std::uint8_t>& image) {
  const LinkResult result =
      link.link.WriteBlocks(CommandWriteImage, 0, image.data(), image.size(), kBlockSize, {});
  link.controller.ClearReceivedReports();
  if (result != LinkOk) {
    state.SkipWithError("the transfer failed");
    return false;
  }
  return true;
}

// (a) Host cost alone: no latency modelled.
void BM_WriteBlocksHostCost(benchmark::State& state) {
  BenchLink link(0);
  const std::vector<std::uint8_t> image = VersionedImage(kImageSize, 0x0102);
  for (auto _ : state) {
    if (!TransferImage(state, link, image)) {
      break;
    }
  }
  state.counters["blocks"] = static_cast<double>(kBlocks);
  state.counters["per_block"] =
      benchmark::Counter(static_cast<double>(kBlocks),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteBlocksHostCost)->Unit(benchmark::kMicrosecond);

// (b) 1 ms per feature report, like a full-speed control transfer. The floor is the reports exchanged times
// 1 ms; the run also measures that many plain 1 ms sleeps, which shows how much of the excess is the
// system's sleep overshoot rather than the link.
void BM_WriteBlocksWithLatency(benchmark::State& state) {
  constexpr std::uint32_t kLatencyUs = 1000;
  BenchLink link(kLatencyUs);
  const std::vector<std::uint8_t> image = VersionedImage(kImageSize, 0x0102);
  double transferSeconds = 0;
  double sleepSeconds = 0;
  std::uint64_t reports = 0;
  for (auto _ : state) {
    const std::uint64_t before = link.Reports();
    const auto start = std::chrono::steady_clock::now();
    if (!TransferImage(state, link, image)) {
      break;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t exchanged = link.Reports() - before;
    state.SetIterationTime(elapsed);
    transferSeconds += elapsed;
    reports += exchanged;

    const auto sleepStart = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < exchanged; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(kLatencyUs));
    }
    sleepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sleepStart).count();
  }
  if (reports == 0) {
    return;
  }
  const double floorSeconds = static_cast<double>(reports) * kLatencyUs * 1e-6;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["reports"] = static_cast<double>(reports) / iterations;
  state.counters["floor_ms"] = floorSeconds * 1e3 / iterations;
  state.counters["total_ms"] = transferSeconds * 1e3 / iterations;
  state.counters["ratio_to_floor"] = transferSeconds / floorSeconds;
  state.counters["sleeps_ratio_to_floor"] = sleepSeconds / floorSeconds;
  state.counters["ratio_to_sleeps"] = transferSeconds / sleepSeconds;
}
BENCHMARK(BM_WriteBlocksWithLatency)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
