#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include "app/MainForm.h"
#include "app/MessageBoxes.h"
#include "app/OpenDialog.h"
#include "app/ProgressStrip.h"
#include "app/SettingsFile.h"
#include "lang/TextFormat.h"

// The window as the shells of the link, the monitor and the procedures: what they say, shown in its widgets.

void TMainForm::UpdateButtons(bool busy) {
  SpeedButtonUpdateDevice->setEnabled(false);
  SpeedButtonReset->setEnabled(false);
  // While a toolbar procedure runs, the monitor's transitions must not open the way to a second one.
  if (!busy && !toolbarProcedureRunning_ && monitor_->DeviceConnected()) {
    SpeedButtonUpdateDevice->setEnabled(true);
    SpeedButtonReset->setEnabled(true);
  }
}

void TMainForm::LogLine(const std::string& line) {
  Memo->appendPlainText(QString::fromUtf8(CutUtf8(line, kMaxFormattedText)));
}

void TMainForm::NewLog() {
  Memo->clear();
}

bool TMainForm::ExchangeLogEnabled() {
  return MenuItemLog->isChecked();
}

void TMainForm::SetStatusText(const std::string& text) {
  StatusBarPanel->setText(QString::fromUtf8(text));
}

std::string TMainForm::StatusText() const {
  return StatusBarPanel->text().toStdString();
}

void TMainForm::EnablePollTimer(bool enabled) {
  if (enabled) {
    TimerQORNOVRATOUCHTest->start();
  } else {
    TimerQORNOVRATOUCHTest->stop();
  }
}

void TMainForm::TransferStarted(int total, const std::string& statusText) {
  progressStrip_->ProgressStart(total, statusText);
}

void TMainForm::BytesWritten(int amount) {
  progressStrip_->ProgressStep(amount);
}

void TMainForm::TransferOver() {
  progressStrip_->ProgressHide();
}

void TMainForm::ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) {
  progressStrip_->ShowNotice(clearAfterMs, blinkIntervalMs, text);
}

int TMainForm::MessageBox(int kind, const std::string& text) {
  // A close by a signal has no one to click a box.
  if (closedBySignal_) {
    if ((kind & 0xFF) == kBoxError) {
      exitCode_ = 1;
    }
    return WriteBoxToStandardError(kind, text);
  }
  // The poll pauses while the box is up and runs afterwards in every case.
  EnablePollTimer(false);
  const int answer = ShowMessageBox(kind, text, this);
  EnablePollTimer(true);
  return answer;
}

DialogOutcome TMainForm::ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) {
  if (closedBySignal_) {
    return DialogOutcome::Cancelled;
  }
  QFileDialog dialog(this, QString::fromUtf8(request.title), QString::fromUtf8(request.initialDirectory));
  // Our own dialog window, so that TimerOnShow can place it.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // As in an ordinary open dialog the chosen file need not exist; loading it reports a missing one.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFiltersFrom(request.filter));
  dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
  if (!ExecuteOpenDialogCentred(openDialog_, *TimerOnShow, dialog) || dialog.selectedFiles().isEmpty()) {
    return DialogOutcome::Cancelled;
  }
  path = dialog.selectedFiles().constFirst().toStdString();
  return DialogOutcome::Chosen;
}

std::unique_ptr<SettingsStore> TMainForm::OpenSettings() {
  return OpenSettingsFile(settingsPath_, *this);
}
