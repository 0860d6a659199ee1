// velt4on-cli: the controller's firmware update for scripts and terminals, on the same procedures as the
// window.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "lang/Language.h"
#include "link/HidapiTransport.h"
#include "link/SystemHotplugWatch.h"

int main(int argc, char** argv) {
  SetLanguageIndex(ChooseCliLanguage(-1, [](const char* name) -> const char* { return std::getenv(name); }));
  HidapiTransport transport;
  const std::unique_ptr<HotplugWatch> hotplug = OpenSystemHotplugWatch();
  CliConsole console = SystemConsole();
  console.hotplug = hotplug.get();
  return RunCli(std::vector<std::string>(argv + 1, argv + argc), console, transport);
}
