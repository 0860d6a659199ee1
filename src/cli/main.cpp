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
#include "cli/TransferSignals.h"
#include "lang/Language.h"
#include "link/SystemHidTransport.h"
#include "link/SystemHotplugWatch.h"

int main(int argc, char** argv) {
  // Comes first so that it already holds for anything written later. The language is set next,
  // before the transport, the hotplug watch and the commands start.
  IgnoreClosedStreams();
  SetLanguageIndex(ChooseCliLanguage(
      -1, [](const char* name) -> const char* { return std::getenv(name); }, DesktopLanguageIndex()));
  const std::unique_ptr<HidTransport> transport = MakeSystemHidTransport();
  const std::unique_ptr<HotplugWatch> hotplug = OpenSystemHotplugWatch();
  CliConsole console = SystemConsole();
  // The console gets a plain pointer, and ownership stays with `hotplug`, which lives until RunCli
  // has returned the exit code.
  console.hotplug = hotplug.get();
  return RunCli(ProgramArguments(argc, argv), console, *transport);
}
