#include "update/UpdateShell.h"

#include <cstdarg>

namespace {

class SilentUpdateShell final : public UpdateShell {
 public:
  int MessageBox(int, const std::string&) override { return 0; }
  DialogOutcome ExecuteOpenDialog(const OpenDialogRequest&, std::string&) override {
    return DialogOutcome::Cancelled;
  }
  std::unique_ptr<SettingsStore> OpenSettings() override { return nullptr; }
  void ShowNotice(int, int, const std::string&) override {}
};

SilentUpdateShell silentShell;
UpdateShell* installedShell = nullptr;

}  // namespace

void SetUpdateShell(UpdateShell* shell) {
  installedShell = shell;
}

UpdateShell& CurrentUpdateShell() {
  return installedShell != nullptr ? *installedShell : silentShell;
}

int MessageBoxFmt(int kind, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  return CurrentUpdateShell().MessageBox(kind, text);
}
