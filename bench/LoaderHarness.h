#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The hidraw benchmarks measure behind the harness (velt4on-sim, or velt4on-usb in the guest kernel). Started
// plainly, a benchmark calls this first: it starts the harness with a loader that never boots by itself
// during the run, and the harness runs this benchmark again with the same arguments. VELT4ON_EMPTY_REPLIES=N
// makes the controller give N empty replies before each real one. Returns only under the harness, or with the
// exit code when the harness could not be started.
inline int RunUnderLoaderHarness(int argc, char** argv) {
  if (std::getenv("UMOCKDEV_DIR") != nullptr || std::getenv("VELT4ON_USB_GADGET") != nullptr) {
    return 0;
  }
  std::vector<std::string> arguments = {VELT4ON_SIM_PATH, "--mode",    "loader", "--boot-after-ms",
                                        "600000",         "--timeout", "600",    "--"};
  if (const char* emptyReplies = std::getenv("VELT4ON_EMPTY_REPLIES")) {
    arguments.insert(arguments.end() - 1, {"--empty-replies", emptyReplies});
  }
  arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  std::perror(VELT4ON_SIM_PATH);
  return 1;
}

// The main of a hidraw benchmark: under the harness, the benchmarks given on the command line.
inline int RunBenchmarksUnderLoaderHarness(int argc, char** argv) {
  if (const int failed = RunUnderLoaderHarness(argc, argv)) {
    return failed;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
