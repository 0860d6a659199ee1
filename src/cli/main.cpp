// velt4on-cli: the controller's firmware update for scripts and terminals, on the same procedures as the
// window.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "cli/SystemStreams.h"
#include "lang/Language.h"
#include "link/SystemHidTransport.h"

int main(int argc, char** argv) {
  SetLanguageIndex(ChooseCliLanguage(
      -1, [](const char* name) -> const char* { return std::getenv(name); }, DesktopLanguageIndex()));
  const std::unique_ptr<HidTransport> transport = MakeSystemHidTransport();
  return RunCli(ProgramArguments(argc, argv), SystemConsole(), *transport);
}
