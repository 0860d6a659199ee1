// velt4on-cli against the link it is built on: a full 8 KB update through the command-line program (process
// start, identity read, file checks, transfer) as a ratio to the same transfer through the link in the same
// run, under velt4on-sim; and the program's start-up to its first report (a list of an empty bus) beside that
// of `true`. Started plainly, it runs itself again under velt4on-sim; the programs it starts inherit the fake
// node.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LoaderHarness.h"
#include "QuietRun.h"
#include "link/CommandExchange.h"
#include "link/ControllerLink.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"
#include "link/LinkHooks.h"
#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

namespace {

constexpr std::size_t kBlockSize = 32;
// A file of the largest size: its image, checksum and the 30 bytes behind it go over the wire.
constexpr std::size_t kFileSize = kUpdateFileMaxSize;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string FilePath() {
  return (std::filesystem::temp_directory_path() / "velt4on-cli-bench.LDR").string();
}

void BM_CliUpdate(benchmark::State& state) {
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(0x0203, kFileSize - kUpdateFileMinSize);
  if (!file.WriteTo(FilePath())) {
    state.SkipWithError("cannot write the update file");
    return;
  }
  std::vector<std::uint8_t> transfer = file.Build();
  transfer.erase(transfer.begin(), transfer.begin() + kUpdateHeaderSize);
  transfer.resize(transfer.size() + kUpdateTrailingBytes, 0);

  HidapiTransport hidapi;
  ControllerLink link(hidapi);
  double linkSeconds = 0;
  double cliSeconds = 0;
  for (auto _ : state) {
    const auto linkStart = std::chrono::steady_clock::now();
    if (link.WriteBlocks(CommandWriteImage, 0, transfer.data(), transfer.size(), kBlockSize, {}) != LinkOk) {
      state.SkipWithError("the link transfer failed");
      break;
    }
    linkSeconds += SecondsSince(linkStart);
    // The program opens the node itself.
    link.CloseDevice();

    const auto cliStart = std::chrono::steady_clock::now();
    if (RunQuietly({VELT4ON_CLI_PATH, "update", FilePath(), "--no-wait", "--yes"}) != 0) {
      state.SkipWithError("velt4on-cli update failed");
      break;
    }
    const double elapsed = SecondsSince(cliStart);
    cliSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  std::filesystem::remove(FilePath());
  if (state.iterations() == 0 || linkSeconds <= 0) {
    return;
  }
  state.counters["link_ms"] = linkSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_to_link"] = cliSeconds / linkSeconds;
}
BENCHMARK(BM_CliUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

// Outside the fake node's reach: the testbed's bus would not be empty.
void BM_CliListEmptyBus(benchmark::State& state) {
  double trueSeconds = 0;
  double cliSeconds = 0;
  const std::vector<std::string> environmentless = {"/usr/bin/env", "-u", "LD_PRELOAD", "-u", "UMOCKDEV_DIR"};
  std::vector<std::string> truth = environmentless;
  truth.push_back("/bin/true");
  std::vector<std::string> list = environmentless;
  list.insert(list.end(), {VELT4ON_CLI_PATH, "list", "--json"});
  for (auto _ : state) {
    const auto trueStart = std::chrono::steady_clock::now();
    RunQuietly(truth);
    trueSeconds += SecondsSince(trueStart);
    const auto cliStart = std::chrono::steady_clock::now();
    if (RunQuietly(list) != 0) {
      state.SkipWithError("velt4on-cli list failed");
      break;
    }
    const double elapsed = SecondsSince(cliStart);
    cliSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  if (state.iterations() == 0 || trueSeconds <= 0) {
    return;
  }
  state.counters["true_ms"] = trueSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_to_true"] = cliSeconds / trueSeconds;
}
BENCHMARK(BM_CliListEmptyBus)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksUnderLoaderHarness(argc, argv);
}
