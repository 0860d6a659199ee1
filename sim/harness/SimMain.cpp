// velt4on-sim: runs a program against an emulated controller behind the real hidraw stack (umockdev).
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "link/LinkHooks.h"
#include "sim/EmulatedController.h"
#include "sim/harness/ChildProcess.h"
#include "sim/harness/HarnessOptions.h"
#include "sim/harness/HidrawTestbed.h"
#include "sim/harness/ReportRecord.h"

namespace {

std::string PreloadLibrary() {
  // The library's full path as found when this was built; if it has moved, the loader searches by name.
  const std::string built = VELT4ON_UMOCKDEV_PRELOAD;
  const std::string umockdev = access(built.c_str(), R_OK) == 0 ? built : "libumockdev-preload.so.0";
  // In front of umockdev's library, so that the program's open() meets it first (FailedOpenGuard.cpp).
  const std::string guard = VELT4ON_OPEN_GUARD;
  return access(guard.c_str(), R_OK) == 0 ? guard + " " + umockdev : umockdev;
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "velt4on-sim: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  HarnessOptions options;
  if (const std::optional<int> exitCode =
          ReadHarnessCommandLine(argc, argv, "velt4on-sim", HarnessUsage(), options)) {
    return *exitCode;
  }
  std::string message;

  BlockSupervisedSignals();

  // One model and one record per controller, each served on its own node.
  const std::vector<DeviceOptions> devices = ServedDevices(options);
  std::vector<std::unique_ptr<ReportRecord>> records;
  std::vector<std::unique_ptr<EmulatedController>> controllers;
  std::vector<ServedController> served;
  for (const DeviceOptions& device : devices) {
    records.push_back(std::make_unique<ReportRecord>());
    if (!records.back()->Open(device.recordPath, message)) {
      return Fail(message, kExitHarnessFailed);
    }
    controllers.push_back(std::make_unique<EmulatedController>(device.controller, SteadyTickCount));
    served.push_back({controllers.back().get(), records.back().get(), device.manufacturer, device.product,
                      device.nodeDenied, options.stringsForWine});
  }

  int exitCode = 0;
  {
    HidrawTestbed testbed(served, options.decoy);
    if (!testbed.Start(message)) {
      return Fail(message, kExitHarnessFailed);
    }
    // The testbed announces its plugs and unplugs itself: the program may trust a udev monitor without a
    // udev daemon (unless told not to watch at all).
    setenv("VELT4ON_HOTPLUG_EVENTS", "1", 0);
    ChildProcess child;
    if (!child.Start(options.program, PreloadedEnvironment(environ, PreloadLibrary()), message, exitCode)) {
      return Fail(message, exitCode);
    }
    exitCode = child.Supervise(options.timeoutSeconds, [&] { testbed.FollowController(); });
  }
  for (std::size_t index = 0; index < controllers.size(); ++index) {
    records[index]->Finish(controllers[index]->FlashImage());
  }
  return exitCode;
}
