#include "app/MainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "app/LanguageSwitch.h"
#include "app/MessageBoxes.h"
#include "app/OpenDialog.h"
#include "app/ProgressStrip.h"
#include "app/QtTranslations.h"
#include "app/SettingsFile.h"
#include "app/WindowLinkHooks.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "update/UpdateProcedure.h"

TMainForm* MainForm = nullptr;

namespace {
// The close handler waits this long twice, so that a poll or an exchange under way can finish.
constexpr std::uint32_t kCloseSettleMs = 100;

constexpr BilingualText kClosesAfterUpdate =
    BILINGUAL("Программа закроется по окончании обновления", "The program will close when the update ends");
constexpr BilingualText kClosesAfterReset = BILINGUAL("Программа закроется по окончании сброса устройства",
                                                      "The program will close when the device reset ends");
}  // namespace

TMainForm::TMainForm(HidTransport& transport, QWidget* parent)
    : QMainWindow(parent),
      link_(std::make_unique<ControllerLink>(transport, WindowLinkHooks(), this)),
      monitor_(std::make_unique<DeviceMonitor>(*link_)) {
  CreateComponents();
  MainForm = this;
  // The log then says how the controller comes back after an update.
  UpdateProcedure = [this] {
    const UpdateResult update = RunUpdate(*link_, *monitor_, DialogFileSource(*this), *this);
    if (update.outcome == UpdateOutcome::Done) {
      monitor_->ExpectReturn(update.header.applicationVersion);
    }
  };
  ResetProcedure = [this] { RunReset(*link_, *this); };
  // Qt's texts follow the language from the start, also when the settings leave it as it is.
  UseQtTranslations(LanguageIndex());
  FormCreate();
}

TMainForm::~TMainForm() {
  // The link's last words (a handle closed) go nowhere: the widgets are on their way out.
  link_->SetShell(nullptr);
  if (MainForm == this) {
    MainForm = nullptr;
  }
}

void TMainForm::FormCreate() {
  LoadSettings();
  ShowDebugItems(MenuItemDebug->isChecked());
  monitor_->State().MonitorInfo.Clear();
  UpdateButtons(false);
  TimerQORNOVRATOUCHTest->start();
}

void TMainForm::FormCloseQuery() {
  link_->Host().PumpDelay(kCloseSettleMs);
  TimerQORNOVRATOUCHTest->stop();
  link_->CloseDevice();
  link_->Host().PumpDelay(kCloseSettleMs);
  SaveSettings();
  // A box about a failed save switches the poll back on, and the window is closing.
  TimerQORNOVRATOUCHTest->stop();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A second close request while the first one waits is answered by the first.
  if (closing_) {
    event->ignore();
    return;
  }
  // An update or a reset is never cut short: leaving the controller in its loader with half an image is
  // worse than a late close. The close follows when the procedure ends.
  if (toolbarProcedureRunning_) {
    closeAfterProcedure_ = true;
    // Over the status panel, which the monitor and the gauge keep writing meanwhile.
    StatusBar->showMessage(QString::fromUtf8(SelectText(*closeNotice_)));
    event->ignore();
    return;
  }
  closing_ = true;
  FormCloseQuery();
  event->accept();
}

void TMainForm::CloseBySignal() {
  closedBySignal_ = true;
  if (isVisible()) {
    close();
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    MemoDblClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MemoDblClick() {
  Memo->clear();
}

void TMainForm::MenuItemDebugClick() {
  ShowDebugItems(MenuItemDebug->isChecked());
}

void TMainForm::ShowDebugItems(bool visible) {
  MenuItemDebug->setVisible(visible);
  MenuItemLog->setVisible(visible);
}

void TMainForm::UpdateButtons(bool busy) {
  SpeedButtonUpdateDevice->setEnabled(false);
  SpeedButtonReset->setEnabled(false);
  // While a toolbar procedure runs, the monitor's transitions must not open the way to a second one.
  if (!busy && !toolbarProcedureRunning_ && monitor_->DeviceConnected()) {
    SpeedButtonUpdateDevice->setEnabled(true);
    SpeedButtonReset->setEnabled(true);
  }
}

void TMainForm::RunToolbarProcedure(const std::function<void()>& procedure,
                                    const BilingualText& closeNotice) {
  if (toolbarProcedureRunning_) {
    return;
  }
  toolbarProcedureRunning_ = true;
  closeNotice_ = &closeNotice;
  UpdateButtons(true);
  if (procedure) {
    // No other program of ours reaches the controller until the procedure has ended.
    const ControllerHold hold(*link_);
    procedure();
  }
  toolbarProcedureRunning_ = false;
  UpdateButtons(false);
  if (closeAfterProcedure_) {
    closeAfterProcedure_ = false;
    StatusBar->clearMessage();
    close();
  }
}

void TMainForm::SpeedButtonUpdateDeviceClick() {
  RunToolbarProcedure(UpdateProcedure, kClosesAfterUpdate);
}

void TMainForm::SpeedButtonResetClick() {
  RunToolbarProcedure(ResetProcedure, kClosesAfterReset);
}

void TMainForm::MenuItemLanguageRussianxClick() {
  SetLanguage(0);
}

void TMainForm::MenuItemLanguageEnglishxClick() {
  SetLanguage(1);
}

void TMainForm::SpeedButtonLanguageMakerxClick() {
  SetLanguage(0);
}

void TMainForm::TimerQORNOVRATOUCHTestTimer() {
  monitor_->TimerQORNOVRATOUCHTestTimer();
}

void TMainForm::TimerOnShowTimer() {
  CentreOpenDialog();
}

void TMainForm::LogLine(const std::string& line) {
  Memo->appendPlainText(QString::fromUtf8(CutUtf8(line, kMaxFormattedText)));
}

void TMainForm::ClearLog() {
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

void TMainForm::SetPollTimerEnabled(bool enabled) {
  if (enabled) {
    TimerQORNOVRATOUCHTest->start();
  } else {
    TimerQORNOVRATOUCHTest->stop();
  }
}

void TMainForm::ProgressStart(int total, const std::string& statusText) {
  progressStrip_->ProgressStart(total, statusText);
}

void TMainForm::ProgressStep(int amount) {
  progressStrip_->ProgressStep(amount);
}

void TMainForm::ProgressHide() {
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
  return ShowMessageBox(kind, text);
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
  if (!ExecuteOpenDialogCentred(dialog) || dialog.selectedFiles().isEmpty()) {
    return DialogOutcome::Cancelled;
  }
  path = dialog.selectedFiles().constFirst().toStdString();
  return DialogOutcome::Chosen;
}

std::unique_ptr<SettingsStore> TMainForm::OpenSettings() {
  return OpenSettingsFile();
}
