/*
 * Starts child programs for the end-to-end tests and waits for them by polling against a deadline,
 * so a hung child is killed instead of blocking the run. RunCurrentTestUnderSim builds on this to
 * start the simulator with this same binary, filtered to the running test. Parent and copy share a
 * marker file, whose path travels in an environment variable: the copy must call
 * NoteTestRanUnderSim, or its success is not believed.
 */
#include "SimProcess.h"

#include "OwnNetwork.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing null is how exec-style calls find the end.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

constexpr const char* kRanMarkerVariable = "VELT4ON_E2E_RAN_MARKER";

// Every end-to-end test process starts in a network namespace of its own, before main (one thread yet).
[[maybe_unused]] const bool kOwnNetwork = EnterOwnNetworkNamespace();

// An entry without '=' is returned whole, since substr accepts npos as a length.
std::string VariableName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      replaced = replaced || VariableName(extra) == VariableName(text);
    }
    // An inherited variable that is also in the extras is dropped, because a lookup in an
    // environment with duplicates would typically find the older value first.
    if (!replaced) {
      variables.push_back(text);
    }
  }
  variables.insert(variables.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<std::string> argumentCopy = arguments;
  std::vector<char*> argv = PointerArray(argumentCopy);
  std::vector<char*> envp = PointerArray(variables);
  pid_t pid = -1;
  // The program is looked up in PATH, so a bare name such as xdotool works. `arguments` must hold
  // at least the program.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  return pid;
}

int WaitProcess(pid_t pid, double limitSeconds) {
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limitSeconds);
  if (!ended) {
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  // A child ended by SIGKILL (9) gives 137, as in a shell.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int RunProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
               double limitSeconds) {
  const pid_t pid = StartProcess(arguments, extraEnvironment);
  return pid < 0 ? -1 : WaitProcess(pid, limitSeconds);
}

bool WaitUntil(const std::function<bool()>& condition, double limitSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  // The condition is tested before the clock, so it runs at least once even with a limit of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool ProcessExists(pid_t pid) {
  // A zombie still answers kill(); its state letter tells it apart.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return false;
  }
  // The process name stands in parentheses and may itself contain some, so the last one counts: in
  // "42 (a) b) S" the state is two characters after it.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::string SimPath() {
  return VELT4ON_SIM_PATH;
}

bool UnderSim() {
  // velt4on-sim's testbed, or velt4on-usb's mark for the same tests run against a USB gadget.
  return std::getenv("UMOCKDEV_DIR") != nullptr || std::getenv("VELT4ON_USB_GADGET") != nullptr;
}

int RunCurrentTestUnderSim(const std::vector<std::string>& harnessOptions) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> arguments = {SimPath(), "--timeout", "90"};
  arguments.insert(arguments.end(), harnessOptions.begin(), harnessOptions.end());
  arguments.push_back("--");
  // Resolved here because /proc/self in the child would name the simulator instead.
  arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  arguments.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
  TempDir dir;
  const std::string marker = dir.File("ran");
  const int code = RunProcess(arguments, {std::string(kRanMarkerVariable) + "=" + marker}, 120);
  // A gtest binary whose filter matches nothing still exits with 0, so success without the marker
  // becomes -2. Other codes pass through.
  return code == 0 && !std::filesystem::exists(marker) ? -2 : code;
}

void NoteTestRanUnderSim() {
  if (const char* marker = std::getenv(kRanMarkerVariable); marker != nullptr) {
    std::ofstream(marker) << "ran\n";
  }
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velt4on-e2e.XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}
