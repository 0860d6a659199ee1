// Requests to end velt4on-cli that arrive while blocks are being written: each is answered on standard error,
// the transfer completes, and the command ends with the transfer's code. Raised in process, in the middle of
// the transfer, as a terminal or a service manager would send them.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "CliRig.h"
#include "cli/ExitCodes.h"

namespace {

constexpr const char* kNotice = "velt4on-cli: the update will finish first, then the program ends\n";

// Standard error (the file descriptor, where the handler writes) caught in a file while this object lives.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    char pattern[] = "/tmp/velt4on-stderr.XXXXXX";
    file_ = ::mkstemp(pattern);
    ::unlink(pattern);
    ::dup2(file_, STDERR_FILENO);
  }
  ~CapturedStandardError() { Restore(); }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  std::string Text() {
    Restore();
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    ::lseek(file_, 0, SEEK_SET);
    while ((got = ::read(file_, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }
  int saved_ = -1;
  int file_ = -1;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct SignalCase {
  const char* name;
  std::vector<int> sent;  // together, once the transfer is a tenth done
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class CliTransferSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(CliTransferSignals, AreAnsweredAndTheTransferCompletesWithItsCode) {
  CliRig rig;
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  EmulatedController& controller = rig.Add(config);
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(101, 1000);
  bool sentYet = false;
  rig.console.err = [&](const std::string& text) {
    rig.err += text;
    if (!sentYet && text.find("Firmware update: 10%") != std::string::npos) {
      sentYet = true;
      for (const int signal : GetParam().sent) {
        std::raise(signal);
      }
    }
  };
  CapturedStandardError standardError;
  const int code = rig.Run({"update", rig.Write("new.LDR", file), "--json"});
  const std::string notices = standardError.Text();

  ASSERT_TRUE(sentYet) << rig.err;
  EXPECT_EQ(code, kExitDone) << rig.err;
  EXPECT_EQ(controller.FlashImage(), ExpectedFlash(file.Build()));
  EXPECT_EQ(Count(notices, kNotice), GetParam().sent.size()) << notices;
  // It ended with the transfer, without waiting to confirm the new version.
  EXPECT_FALSE(rig.Json()["confirmed"].toBool());
  // The usual handling is back: each signal ends the program again.
  for (const int signal : GetParam().sent) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(signal);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliTransferSignals,
                         testing::Values(SignalCase{"Interrupt", {SIGINT}},
                                         SignalCase{"InterruptTwice", {SIGINT, SIGINT}},
                                         SignalCase{"Terminate", {SIGTERM}}, SignalCase{"HangUp", {SIGHUP}},
                                         SignalCase{"Quit", {SIGQUIT}},
                                         SignalCase{"EveryOneAtOnce", {SIGINT, SIGTERM, SIGHUP, SIGQUIT}}),
                         testing::PrintToStringParamName());

// Before the first block nothing is held: a request to end the program at the question ends it as always.
TEST(CliTransferSignals, NothingIsHeldBeforeTheTransfer) {
  CliRig rig;
  rig.Add(ControllerConfig{});
  const UpdateFileBuilder same = UpdateFileBuilder::ForVersion(100, 1000);
  rig.console.interactive = true;
  struct sigaction during {};
  rig.answers = {"n"};
  const auto readLine = rig.console.readLine;
  rig.console.readLine = [&] {
    ::sigaction(SIGINT, nullptr, &during);
    return readLine();
  };
  EXPECT_EQ(rig.Run({"update", rig.Write("same.LDR", same)}), kExitDeclined);
  EXPECT_EQ(during.sa_handler, SIG_DFL);
}

}  // namespace
