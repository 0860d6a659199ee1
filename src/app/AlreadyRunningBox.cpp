/*
 * Shows a modal error box above other windows and returns once the user has closed it.
 */
#include "app/AlreadyRunningBox.h"

#include <QMessageBox>

namespace {
constexpr const char* kAlreadyRunningText = "Setup programm QOR_VELT4ON_UPDATE is already running";
constexpr const char* kAlreadyRunningTitle = "Error";
}  // namespace

void ShowAlreadyRunningBox() {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kAlreadyRunningTitle),
                  QString::fromLatin1(kAlreadyRunningText), QMessageBox::Ok);
  // Keeps Qt from guessing whether the text is markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}
