#pragma once

#include <string>

#include "link/HidTransport.h"
#include "link/HotplugWatch.h"

// Builds the main window over the controllers on `transport` and runs the event loop until it closes. A close
// asked by a signal while the window was being built (during a box of the start-up) is carried out at once,
// without showing the window. Returns the program's exit code. With `hotplug`, the window looks at the bus
// only when it reports a change. The window keeps its settings in the file at `settingsPath`.
int RunMainWindow(HidTransport& transport, const std::string& settingsPath, HotplugWatch* hotplug = nullptr);

// SIGTERM, SIGINT, SIGHUP and SIGQUIT, taken from the event loop (and a display lost during a procedure): the
// boxes and dialogs that are up are dismissed and the window closes as by its close button, with what the
// close has to say on stderr.
void CloseOnSignal();

// A later copy asked for the window: it comes out of the taskbar, to the front, and takes the keyboard.
void BringMainFormToFront();
