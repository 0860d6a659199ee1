#include "link/LinkShell.h"

#include <cstdarg>

namespace {

class SilentLinkShell final : public LinkShell {
 public:
  void LogLine(const std::string&) override {}
  void ClearLog() override {}
  bool ExchangeLogEnabled() override { return false; }
  void SetStatusText(const std::string&) override {}
  void UpdateButtons(bool) override {}
  void SetPollTimerEnabled(bool) override {}
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep(int) override {}
  void ProgressHide() override {}
};

SilentLinkShell silentShell;
LinkShell* installedShell = nullptr;

}  // namespace

void SetLinkShell(LinkShell* shell) {
  installedShell = shell;
}

LinkShell& CurrentLinkShell() {
  return installedShell != nullptr ? *installedShell : silentShell;
}

void LogLine(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string line = FormatTextV(format, args);
  va_end(args);
  CurrentLinkShell().LogLine(line);
}
