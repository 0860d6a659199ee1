#include <QWidget>
#include <exception>
#include <optional>

#include "app/GuardedApplication.h"
#include "app/InformationOptions.h"
#include "app/MainForm.h"
#include "app/SignalClose.h"
#include "app/SingleInstance.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"

namespace {

// A signal closes the program as the user closing its window would: boxes and dialogs are dismissed, the
// window's close handler runs and saves the settings. It is handled in the event loop, so a signal that
// arrives during start-up takes effect as soon as the window is up.
void CloseOnSignal() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!modal->close()) {
      break;
    }
  }
  if (MainForm != nullptr) {
    MainForm->close();
  }
}

// The transport is installed for exactly as long as it lives.
struct InstalledTransport {
  HidapiTransport transport;
  InstalledTransport() { SetHidTransport(&transport); }
  ~InstalledTransport() { SetHidTransport(nullptr); }
  InstalledTransport(const InstalledTransport&) = delete;
  InstalledTransport& operator=(const InstalledTransport&) = delete;
};

int RunProgram() {
  SignalClose signalClose(&CloseOnSignal);
  SingleInstanceLock lock;
  const SingleInstanceLock::Outcome locked = lock.TryAcquire();
  if (locked == SingleInstanceLock::Outcome::HeldElsewhere) {
    ShowAlreadyRunningBox();
    return 0;
  }
  if (locked == SingleInstanceLock::Outcome::Unavailable) {
    // Refusing to run over a lock file that cannot be used would help no one; say so and go on.
    qWarning("velt4on-update: cannot use the single-instance lock %s; not checking for another copy",
             lock.Path().c_str());
  }
  InstalledTransport transport;
  TMainForm form;
  form.show();
  QApplication::exec();
  return 0;
}

}  // namespace

// Beside --help and --version the program takes no arguments of its own; once started it ends with exit
// code 0 in every case.
int main(int argc, char** argv) {
  if (const std::optional<int> answered = PrintInformationOption(argc, argv)) {
    return *answered;
  }
  GuardedApplication application(argc, argv);
  try {
    return RunProgram();
  } catch (const std::exception& error) {
    ShowExceptionBox(error.what());
  } catch (...) {
    ShowExceptionBox("Unknown exception");
  }
  return 0;
}
