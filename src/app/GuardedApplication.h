#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown in a box and ends the program
// with exit code 0, as one escaping start-up does; Qt cannot carry exceptions through its event loop.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

// The box for an exception that ended the program.
void ShowExceptionBox(const char* what);
