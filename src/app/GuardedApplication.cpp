/*
 * Wraps Qt's event delivery so that an exception from a handler ends in a message box and a
 * request to quit.
 */
#include "app/GuardedApplication.h"

#include <QMessageBox>
#include <exception>

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowExceptionBox(error.what());
  } catch (...) {
    ShowExceptionBox("Unknown exception");
  }
  // Reached only after a catch, once the box is closed; it asks the event loop to return.
  exit(0);
  return false;
}

void ShowExceptionBox(const char* what) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), QString::fromLocal8Bit(what),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
