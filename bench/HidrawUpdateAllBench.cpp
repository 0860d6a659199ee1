// velt4on-cli update --all against N = 1, 2, 4 and 8 controllers under one velt4on-sim, each answering every
// report after 1 ms: the time of a whole run (a full 8 KB image to every controller, no confirmation wait) as
// a ratio to one controller's, measured in the same run. Close to 1 means that the links do not wait for each
// other. Each N gets a harness of its own with N loaders that never boot by themselves; under it this program
// runs the update VELT4ON_UPDATE_ALL_RUNS times (5) and writes the times to a file. The rounds go over the Ns
// in turn, so that every N sees the same machine; reported are the medians and their ratios.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

namespace {

constexpr int kControllerCounts[] = {1, 2, 4, 8};
constexpr int kRounds = 3;

// Runs a program with its output thrown away; its exit code, or -1.
int Run(const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) {
      pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

int Runs() {
  const char* text = std::getenv("VELT4ON_UPDATE_ALL_RUNS");
  const int runs = text != nullptr ? std::atoi(text) : 5;
  return std::clamp(runs, 1, 100);
}

// Under the harness: the update of every controller, timed, each time into the file given.
int Inner(const std::string& file, const std::string& results) {
  std::ofstream out(results, std::ios::app);
  for (int run = 0; run < Runs(); ++run) {
    const auto start = std::chrono::steady_clock::now();
    const int code = Run({VELT4ON_CLI_PATH, "update", file, "--all", "--yes", "--no-wait"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
      std::fprintf(stderr, "velt4on-cli update --all ended with %d\n", code);
      return 1;
    }
    out << seconds << "\n";
  }
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--inner") {
    return Inner(argv[2], argv[3]);
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velt4on-update-all-bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "full.LDR").string();
  if (!UpdateFileBuilder::ForVersion(0x0203, kUpdateFileMaxSize - kUpdateFileMinSize).WriteTo(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::map<int, std::vector<double>> seconds;
  for (int round = 0; round < kRounds; ++round) {
    for (const int count : kControllerCounts) {
      const std::string results = (dir / ("times-" + std::to_string(count))).string();
      std::filesystem::remove(results);
      std::vector<std::string> arguments = {VELT4ON_SIM_PATH, "--latency-ms", "1", "--timeout", "600"};
      for (int device = 0; device < count; ++device) {
        arguments.push_back("--device");
        arguments.push_back("serial=" + std::to_string(100200 + device) +
                            ",mode=loader,boot-after-ms=600000");
      }
      arguments.insert(arguments.end(), {"--", self, "--inner", file, results});
      if (Run(arguments) != 0) {
        std::fprintf(stderr, "the run with %d controllers failed\n", count);
        std::filesystem::remove_all(dir);
        return 1;
      }
      std::ifstream in(results);
      for (double value = 0; in >> value;) {
        seconds[count].push_back(value);
      }
    }
  }
  std::filesystem::remove_all(dir);
  const double one = Median(seconds[1]);
  // Beside the ratio to one controller, the share of the time that updating them one after another would
  // take.
  std::printf("controllers  median s  ratio to one  ratio to one after another  (runs)\n");
  for (const int count : kControllerCounts) {
    const double median = Median(seconds[count]);
    std::printf("%11d  %8.3f  %12.2f  %26.2f  (%zu)\n", count, median, median / one, median / (one * count),
                seconds[count].size());
  }
  return 0;
}
