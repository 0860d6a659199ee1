#include <exception>
#include <memory>
#include <optional>

#include "app/AlreadyRunningBox.h"
#include "app/DisplayLoss.h"
#include "app/ExitAfterFirstFrame.h"
#include "app/FrontRequests.h"
#include "app/GuardedApplication.h"
#include "app/InformationOptions.h"
#include "app/MainWindowRun.h"
#include "app/SettingsFilePath.h"
#include "app/SignalClose.h"
#include "instance/SingleInstance.h"
#include "link/SystemHidTransport.h"
#include "link/SystemHotplugWatch.h"

namespace {

int RunProgram() {
  SignalClose signalClose(&CloseOnSignal);
  // A display lost during a procedure closes the window once it is over, as a signal would.
  DisplayLossHold::SetLossAction(&CloseOnSignal);
  SingleInstanceLock lock;
  const SingleInstanceLock::Outcome locked = lock.TryAcquire();
  if (locked == SingleInstanceLock::Outcome::HeldElsewhere) {
    // The running copy has been asked to the front; the box goes over it.
    ShowAlreadyRunningBox();
    return 0;
  }
  if (locked == SingleInstanceLock::Outcome::Unavailable) {
    // Refusing to run because of a lock that cannot be had would help no one; say so and go on.
    qWarning("velt4on-update: %s; not checking for another copy", lock.Problem().c_str());
  }
  FrontRequests frontRequests(lock, &BringMainFormToFront);
  const std::unique_ptr<HidTransport> transport = MakeSystemHidTransport();
  const std::unique_ptr<HotplugWatch> hotplug = OpenSystemHotplugWatch();
  return RunMainWindow(*transport, ProgramSettingsFilePath(), hotplug.get());
}

}  // namespace

// Beside --help and --version the program takes no arguments of its own. It ends with exit code 0, except
// after an error it could only report on stderr because a signal closed it.
int main(int argc, char** argv) {
  if (const std::optional<int> answered = PrintInformationOption(argc, argv)) {
    return *answered;
  }
  GuardedApplication application(argc, argv);
  ExitAfterFirstFrameIfAsked(application);
  try {
    return RunProgram();
  } catch (const std::exception& error) {
    ShowExceptionBox(error.what());
  } catch (...) {
    ShowExceptionBox("Unknown exception");
  }
  return 0;
}
