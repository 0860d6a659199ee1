// The program's own CPU use while it runs idle (offscreen) under velt4on-sim: with a controller attached,
// which it polls every 200 ms, and with none (where each poll looks at the empty bus only after a hotplug
// event, or always without events). Reported as user + system seconds per second; the harness' own use is
// shown beside it. VELT4ON_CPU_SECONDS sets the span (30 s), VELT4ON_CPU_SETTLE_SECONDS the wait for the
// start-up to end before it (3 s). Built as UsbProgramCpuBench it runs under velt4on-usb instead.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OwnNetwork.h"

extern char** environ;

namespace {

// The benchmark's copies of the program start in a network namespace of their own, entered while this process
// has one thread.
[[maybe_unused]] const bool kOwnNetwork = EnterOwnNetworkNamespace();

double SecondsFromEnvironment(const char* name, double fallback) {
  const char* text = std::getenv(name);
  const double seconds = text != nullptr ? std::atof(text) : 0;
  return seconds > 0 ? seconds : fallback;
}

// User + system time of a process so far, in seconds; negative when it is gone.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line) || line.rfind(')') == std::string::npos) {
    return -1;
  }
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // After the name come the state (field 3) ... utime (field 14) and stime (field 15).
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) {
      user = std::stoull(field);
    } else if (index == 15) {
      system = std::stoull(field);
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t FirstChild(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

pid_t Spawn(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment) {
  // The first of two equal names is the one that counts.
  std::vector<std::string> variables(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    variables.emplace_back(*entry);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

void BM_ProgramCpu(benchmark::State& state) {
  const bool attached = state.range(0) != 0;
  state.SetLabel(attached ? "controller attached" : "no controller");
  if (!std::filesystem::exists(VELT4ON_PROGRAM_PATH)) {
    state.SkipWithError("velt4on-update is not built");
    return;
  }
  // A copy of its own: its settings file stays apart from any other copy's, as its single-instance lock does
  // in this benchmark's own network namespace.
  char pattern[] = "/tmp/velt4on-cpu.XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string program = dir + "/velt4on-update";
  std::filesystem::copy_file(VELT4ON_PROGRAM_PATH, program);
  mkdir((dir + "/run").c_str(), 0700);

  std::vector<std::string> arguments = {VELT4ON_SIM_PATH, "--timeout", "600"};
  if (!attached) {
    arguments.push_back("--no-device");
  }
  arguments.insert(arguments.end(), {"--", program});
  const pid_t harness = Spawn(arguments, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir + "/run"});

  const double span = SecondsFromEnvironment("VELT4ON_CPU_SECONDS", 30);
  // The start-up is not idle: in the emulated guest kernel the program needs tens of seconds to get there.
  const double settle = SecondsFromEnvironment("VELT4ON_CPU_SETTLE_SECONDS", 3);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const pid_t child = FirstChild(harness);
    const double programBefore = CpuSeconds(child);
    const double harnessBefore = CpuSeconds(harness);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const double programAfter = CpuSeconds(child);
    const double harnessAfter = CpuSeconds(harness);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (child <= 0 || programBefore < 0 || programAfter < 0) {
      state.SkipWithError("the program did not keep running");
      break;
    }
    state.counters["program_cpu_s_per_s"] = (programAfter - programBefore) / elapsed;
    state.counters["harness_cpu_s_per_s"] = (harnessAfter - harnessBefore) / elapsed;
  }
  if (harness > 0) {
    // The harness hands the signal on to the program, which closes as its window would.
    kill(harness, SIGTERM);
    int status = 0;
    waitpid(harness, &status, 0);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProgramCpu)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
