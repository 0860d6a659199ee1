#include <dlfcn.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/DisplayLoss.h"

// The state of the one display connection a process has, which Qt's X11 libraries report on from their own
// threads through the C functions below: file-scope, as those functions have no other way to reach it.
namespace {

std::atomic<int> holds{0};
std::atomic<bool> lost{false};
std::atomic<void (*)()> lossAction{nullptr};

using HasErrorFunction = int (*)(void*);
using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandlerFunction = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandlerFunction = void (*)(Display*, IoErrorExitHandler, void*);

// Qt's own handler of a broken Xlib connection, which says so and ends the program.
std::atomic<IoErrorHandler> qtIoErrorHandler{nullptr};

// A function of a library Qt loaded for its X11 plugin. Qt does not make those libraries global, so the
// function is looked up by the library's name rather than as the next definition.
void* LoadedFunction(const char* library, const char* name) {
  if (void* next = ::dlsym(RTLD_NEXT, name)) {
    return next;
  }
  void* loaded = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  return loaded != nullptr ? ::dlsym(loaded, name) : nullptr;
}

// True when a broken connection is kept from Qt: a hold is on, or the display went during one. The first
// time, says so and queues the program's action.
bool KeepLossFromQt() {
  if (!lost.load() && holds.load() == 0) {
    return false;
  }
  if (!lost.exchange(true)) {
    std::fputs(
        "velt4on-update: the display is gone; the procedure on the controller ends first, then the "
        "program\n",
        stderr);
    if (void (*action)() = lossAction.load()) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::QueuedConnection);
    }
  }
  return true;
}

// Xlib's report of a broken connection (Qt uses Xlib beside xcb): passed on to Qt's handler unless kept.
int OnIoError(Display* display) {
  if (KeepLossFromQt()) {
    return 0;
  }
  const IoErrorHandler qt = qtIoErrorHandler.load();
  return qt != nullptr ? qt(display) : 0;
}

// What Xlib does after the handler: end the program, as its own does, unless the loss is kept.
void OnIoErrorExit(Display*, void*) {
  if (!KeepLossFromQt()) {
    std::exit(1);
  }
}

}  // namespace

// Takes the place of libxcb's function for Qt's X11 plugin (the program exports it: src/app/CMakeLists.txt).
// Qt calls it before handling events and exits when it reports an error.
extern "C" __attribute__((visibility("default"), used)) int xcb_connection_has_error(void* connection) {
  static const auto system =
      reinterpret_cast<HasErrorFunction>(LoadedFunction("libxcb.so.1", "xcb_connection_has_error"));
  const int error = system != nullptr ? system(connection) : 0;
  return error != 0 && KeepLossFromQt() ? 0 : error;
}

DisplayLossHold::DisplayLossHold() {
  ++holds;
}

DisplayLossHold::~DisplayLossHold() {
  --holds;
}

void DisplayLossHold::SetLossAction(void (*action)()) {
  lossAction.store(action);
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) {
    return;
  }
  const auto setHandler =
      reinterpret_cast<SetIoErrorHandlerFunction>(LoadedFunction("libX11.so.6", "XSetIOErrorHandler"));
  const auto setExitHandler = reinterpret_cast<SetIoErrorExitHandlerFunction>(
      LoadedFunction("libX11.so.6", "XSetIOErrorExitHandler"));
  if (setHandler == nullptr || setExitHandler == nullptr) {
    return;
  }
  const IoErrorHandler previous = setHandler(&OnIoError);
  if (previous != &OnIoError) {
    qtIoErrorHandler.store(previous);
  }
  setExitHandler(x11->display(), &OnIoErrorExit, nullptr);
}

bool DisplayLossHold::DisplayLost() {
  return lost.load();
}
