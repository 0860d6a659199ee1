#include "app/MainWindowRun.h"

#include <QApplication>
#include <QWidget>

#include "app/MainForm.h"

int RunMainWindow(HidTransport& transport, const std::string& settingsPath, HotplugWatch* hotplug) {
  TMainForm form(transport, settingsPath);
  form.WatchHotplug(hotplug);
  if (form.ClosedBySignal()) {
    form.close();
  } else {
    form.show();
    QApplication::exec();
  }
  return form.ExitCode();
}

void CloseOnSignal() {
  // The code waiting in a dismissed box goes on only after this returns, when the window already knows that
  // no one is there to answer the next one.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!modal->close()) {
      break;
    }
  }
  if (MainForm != nullptr) {
    MainForm->CloseBySignal();
  }
}

void BringMainFormToFront() {
  if (MainForm == nullptr) {
    return;
  }
  // Out of the taskbar if minimised, in front of the other windows, and given the keyboard.
  MainForm->setWindowState((MainForm->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  MainForm->show();
  MainForm->raise();
  MainForm->activateWindow();
}
