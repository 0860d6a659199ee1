// What hotplug events save, under velt4on-sim (whose emulated bus announces its changes as udev would):
//  - a window whose user may not open the controller's node, idle, against a window with no controller, both
//    running at the same time (each pair shares the machine's load); the same denied window without events
//    (VELT4ON_HOTPLUG_EVENTS=0, a poll that looks at the bus every time) beside them for comparison. CPU time
//    from the scheduler's own accounting of every thread, in nanoseconds. VELT4ON_CPU_SECONDS sets the span
//    of each pair (10 s), VELT4ON_HOTPLUG_PAIRS their number (3).
//  - velt4on-cli's confirmed update of a controller running its application (the hand-over, the controller
//    restarting into its loader, the transfer, its quiet time and its restart back into the application),
//    minus the controller's own times (two restarts and the quiet time) and minus the same transfer to a
//    controller already in its loader without waiting: the time the program adds. With events and without,
//    in alternating runs.
// Figures are medians over the pairs with the smallest and largest beside them.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

namespace {

constexpr std::uint32_t kRestartMs = 2500;
constexpr std::uint32_t kQuietBootMs = 3000;

double NumberFromEnvironment(const char* name, double fallback) {
  const char* text = std::getenv(name);
  const double value = text != nullptr ? std::atof(text) : 0;
  return value > 0 ? value : fallback;
}

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) {
    return {};
  }
  const std::size_t middle = values.size() / 2;
  const double median = values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

void Report(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  const Spread spread = SpreadOf(values);
  state.counters[name] = spread.median;
  state.counters[name + "_min"] = spread.low;
  state.counters[name + "_max"] = spread.high;
}

// Starts a program with these extra variables (the first of two equal names counts). With ownNetwork, in a
// network namespace of its own, where a window takes its single-instance lock apart from the others.
pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
            bool ownNetwork, bool quiet) {
  const pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  if (ownNetwork && unshare(CLONE_NEWNET) != 0) {
    std::perror("unshare(CLONE_NEWNET)");
  }
  if (quiet) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
  }
  for (const std::string& variable : variables) {
    putenv(const_cast<char*>(variable.c_str()));
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Seconds every thread of a process has run so far (the scheduler counts nanoseconds); negative when it is
// gone.
double CpuSeconds(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  double total = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    double ranNs = 0;
    if (stat >> ranNs) {
      total += ranNs;
      any = true;
    }
  }
  return any ? total / 1e9 : -1;
}

pid_t FirstChild(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// One idle window under velt4on-sim in a folder of its own.
class IdleWindow {
 public:
  IdleWindow(const std::vector<std::string>& harnessOptions, const std::vector<std::string>& variables) {
    char pattern[] = "/tmp/velt4on-hotplug.XXXXXX";
    dir_ = mkdtemp(pattern);
    const std::string program = dir_ + "/velt4on-update";
    std::filesystem::copy_file(VELT4ON_PROGRAM_PATH, program);
    std::filesystem::create_directory(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    std::vector<std::string> arguments = {VELT4ON_SIM_PATH, "--timeout", "600"};
    arguments.insert(arguments.end(), harnessOptions.begin(), harnessOptions.end());
    arguments.insert(arguments.end(), {"--", program});
    std::vector<std::string> all = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir_ + "/run"};
    all.insert(all.end(), variables.begin(), variables.end());
    harness_ = Start(arguments, all, true, true);
  }
  ~IdleWindow() {
    if (harness_ > 0) {
      // The harness hands the signal on to the program, which closes as its window would.
      kill(harness_, SIGTERM);
      Wait(harness_);
    }
    std::filesystem::remove_all(dir_);
  }
  IdleWindow(const IdleWindow&) = delete;
  IdleWindow& operator=(const IdleWindow&) = delete;

  pid_t Program() const { return FirstChild(harness_); }

 private:
  std::string dir_;
  pid_t harness_ = -1;
};

void BM_DeniedWindowIdle(benchmark::State& state) {
  if (!std::filesystem::exists(VELT4ON_PROGRAM_PATH)) {
    state.SkipWithError("velt4on-update is not built");
    return;
  }
  const double span = NumberFromEnvironment("VELT4ON_CPU_SECONDS", 10);
  std::vector<double> none;
  std::vector<double> denied;
  std::vector<double> deniedPolled;
  std::vector<double> deniedRatio;
  std::vector<double> polledRatio;
  for (auto _ : state) {
    const IdleWindow empty({"--no-device"}, {});
    const IdleWindow refused({"--node-denied"}, {});
    const IdleWindow refusedPolled({"--node-denied"}, {"VELT4ON_HOTPLUG_EVENTS=0"});
    std::this_thread::sleep_for(std::chrono::seconds(3));  // past the start-up
    const std::vector<pid_t> programs = {empty.Program(), refused.Program(), refusedPolled.Program()};
    std::vector<double> before;
    for (const pid_t program : programs) {
      before.push_back(CpuSeconds(program));
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> use;
    for (std::size_t index = 0; index < programs.size(); ++index) {
      const double after = CpuSeconds(programs[index]);
      if (programs[index] <= 0 || before[index] < 0 || after < 0) {
        state.SkipWithError("a program did not keep running");
        return;
      }
      use.push_back((after - before[index]) / elapsed);
    }
    state.SetIterationTime(elapsed);
    none.push_back(use[0]);
    denied.push_back(use[1]);
    deniedPolled.push_back(use[2]);
    deniedRatio.push_back(use[1] / use[0]);
    polledRatio.push_back(use[2] / use[0]);
  }
  Report(state, "none_cpu_s_per_s", none);
  Report(state, "denied_cpu_s_per_s", denied);
  Report(state, "denied_polled_cpu_s_per_s", deniedPolled);
  Report(state, "denied_to_none", deniedRatio);
  Report(state, "denied_polled_to_none", polledRatio);
}
BENCHMARK(BM_DeniedWindowIdle)
    ->Iterations(static_cast<benchmark::IterationCount>(NumberFromEnvironment("VELT4ON_HOTPLUG_PAIRS", 3)))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

std::string FilePath() {
  return (std::filesystem::temp_directory_path() / "velt4on-hotplug-bench.LDR").string();
}

// Seconds one velt4on-cli run under velt4on-sim takes, or a negative number when it fails.
double CliSeconds(const std::vector<std::string>& harnessOptions, const std::vector<std::string>& cliOptions,
                  const std::vector<std::string>& variables) {
  std::vector<std::string> arguments = {VELT4ON_SIM_PATH, "--timeout", "60"};
  arguments.insert(arguments.end(), harnessOptions.begin(), harnessOptions.end());
  arguments.insert(arguments.end(), {"--", VELT4ON_CLI_PATH, "update", FilePath(), "--yes"});
  arguments.insert(arguments.end(), cliOptions.begin(), cliOptions.end());
  const auto start = std::chrono::steady_clock::now();
  const int code = Wait(Start(arguments, variables, false, true));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return code == 0 ? seconds : -1;
}

void BM_CliConfirmedUpdate(benchmark::State& state) {
  const UpdateFileBuilder file =
      UpdateFileBuilder::ForVersion(0x0203, kUpdateFileMaxSize - kUpdateFileMinSize);
  if (!file.WriteTo(FilePath())) {
    state.SkipWithError("cannot write the update file");
    return;
  }
  const std::vector<std::string> restarts = {"--handover",      "ack",
                                             "--restart-ms",    std::to_string(kRestartMs),
                                             "--boot-after-ms", std::to_string(kQuietBootMs)};
  const double controllerSeconds = (2.0 * kRestartMs + kQuietBootMs) / 1000;
  std::vector<double> transfer;
  std::vector<double> added;
  std::vector<double> addedPolled;
  std::vector<double> ratio;
  std::vector<double> ratioPolled;
  for (auto _ : state) {
    const double base = CliSeconds({"--mode", "loader"}, {"--no-wait"}, {});
    const double watched = CliSeconds(restarts, {}, {});
    const double polled = CliSeconds(restarts, {}, {"VELT4ON_HOTPLUG_EVENTS=0"});
    if (base < 0 || watched < 0 || polled < 0) {
      state.SkipWithError("velt4on-cli update failed");
      break;
    }
    state.SetIterationTime(watched);
    transfer.push_back(base);
    added.push_back(watched - base - controllerSeconds);
    addedPolled.push_back(polled - base - controllerSeconds);
    ratio.push_back((watched - base) / controllerSeconds);
    ratioPolled.push_back((polled - base) / controllerSeconds);
  }
  std::filesystem::remove(FilePath());
  state.counters["controller_s"] = controllerSeconds;
  Report(state, "transfer_s", transfer);
  Report(state, "added_s", added);
  Report(state, "added_polled_s", addedPolled);
  Report(state, "to_controller", ratio);
  Report(state, "to_controller_polled", ratioPolled);
}
BENCHMARK(BM_CliConfirmedUpdate)
    ->Iterations(static_cast<benchmark::IterationCount>(NumberFromEnvironment("VELT4ON_HOTPLUG_PAIRS", 3)))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
