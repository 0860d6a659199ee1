// The start of velt4on-update until its window is shown and painted, against a bare Qt window with a text
// pane in the same fixed-pitch font (bench/baseline/BareWindow.cpp), measured in the same run. Both end after
// their first frame (VELT4ON_EXIT_AFTER_SHOW); a run is the time from spawn to exit, and the child's peak
// resident memory. Runs are paired, the order alternating from pair to pair; reported are the medians, their
// ratio and the quartiles of the pairs' ratios as its spread. VELT4ON_START_RUNS sets the number of pairs
// (30). The platform is offscreen unless QT_QPA_PLATFORM names another (under xvfb-run: QT_QPA_PLATFORM=xcb).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWarmUpPairs = 2;
constexpr int kRunTimeoutMs = 30000;

struct Run {
  bool ok = false;
  double milliseconds = 0;
  double maxrssMiB = 0;
};

Run RunToFirstFrame(const std::string& program, const std::vector<std::string>& extraEnvironment) {
  // The first of two equal names is the one that counts.
  std::vector<std::string> variables(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    variables.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    return run;
  }
  // A program that never shows its window is ended rather than waited for.
  // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd waiting{.fd = exited, .events = POLLIN, .revents = 0};
  if (exited < 0 || poll(&waiting, 1, kRunTimeoutMs) != 1) {
    kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  const pid_t waited = wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (exited >= 0) {
    close(exited);
  }
  run.ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  run.maxrssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes
  return run;
}

double Quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const double at = fraction * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

int Pairs() {
  const char* text = std::getenv("VELT4ON_START_RUNS");
  const int pairs = text != nullptr ? std::atoi(text) : 0;
  return pairs > 0 ? pairs : 30;
}

void BM_ProgramStart(benchmark::State& state) {
  for (const char* needed : {VELT4ON_PROGRAM_PATH, VELT4ON_BASELINE_PATH}) {
    if (!std::filesystem::exists(needed)) {
      state.SkipWithError((std::string(needed) + " is not built").c_str());
      return;
    }
  }
  // A copy of its own: its settings file and its single-instance lock stay apart from any other copy.
  char pattern[] = "/tmp/velt4on-start.XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string program = dir + "/velt4on-update";
  std::filesystem::copy_file(VELT4ON_PROGRAM_PATH, program);
  std::filesystem::create_directory(dir + "/run");
  std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::vector<std::string> environment = {
      "VELT4ON_EXIT_AFTER_SHOW=1", "XDG_RUNTIME_DIR=" + dir + "/run",
      std::string("QT_QPA_PLATFORM=") + (platform != nullptr && *platform != '\0' ? platform : "offscreen")};

  const int pairs = Pairs();
  std::vector<double> programMs, baselineMs, ratios, programRss, baselineRss;
  for (auto _ : state) {
    for (int pair = -kWarmUpPairs; pair < pairs; ++pair) {
      Run ours;
      Run bare;
      if (pair % 2 == 0) {
        ours = RunToFirstFrame(program, environment);
        bare = RunToFirstFrame(VELT4ON_BASELINE_PATH, environment);
      } else {
        bare = RunToFirstFrame(VELT4ON_BASELINE_PATH, environment);
        ours = RunToFirstFrame(program, environment);
      }
      if (!ours.ok || !bare.ok) {
        state.SkipWithError(!ours.ok ? "velt4on-update did not end after its first frame"
                                     : "the baseline did not end after its first frame");
        break;
      }
      if (pair < 0) {
        continue;
      }
      programMs.push_back(ours.milliseconds);
      baselineMs.push_back(bare.milliseconds);
      ratios.push_back(ours.milliseconds / bare.milliseconds);
      programRss.push_back(ours.maxrssMiB);
      baselineRss.push_back(bare.maxrssMiB);
    }
    state.SetIterationTime(programMs.empty() ? 0 : Quantile(programMs, 0.5) / 1000.0);
  }
  std::filesystem::remove_all(dir);
  if (programMs.empty()) {
    return;
  }
  const double programMedian = Quantile(programMs, 0.5);
  const double baselineMedian = Quantile(baselineMs, 0.5);
  state.counters["program_ms"] = programMedian;
  state.counters["baseline_ms"] = baselineMedian;
  state.counters["ratio"] = programMedian / baselineMedian;
  state.counters["pair_ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["pair_ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["program_maxrss_MiB"] = Quantile(programRss, 0.5);
  state.counters["baseline_maxrss_MiB"] = Quantile(baselineRss, 0.5);
  state.counters["maxrss_ratio"] = Quantile(programRss, 0.5) / Quantile(baselineRss, 0.5);
  state.SetLabel(std::to_string(programMs.size()) + " pairs");
}
BENCHMARK(BM_ProgramStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
