#include "app/MainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "app/DisplayLoss.h"
#include "app/MessageBoxes.h"
#include "app/OpenDialog.h"
#include "app/ProgressStrip.h"
#include "app/QtTranslations.h"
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

TMainForm::TMainForm(HidTransport& transport, std::string settingsPath, QWidget* parent)
    : QMainWindow(parent),
      settingsPath_(std::move(settingsPath)),
      link_(std::make_unique<ControllerLink>(transport, WindowLinkHooks(), this)),
      monitor_(std::make_unique<DeviceMonitor>(*link_)) {
  CreateComponents();
  MainForm = this;
  // The log then says how the controller comes back after an update.
  UpdateProcedure = [this] {
    const UpdateResult update = RunUpdate(*link_, *monitor_, DialogFileSource(*this, *this), *this);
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

void TMainForm::RunToolbarProcedure(const std::function<void()>& procedure,
                                    const BilingualText& closeNotice) {
  if (toolbarProcedureRunning_) {
    return;
  }
  toolbarProcedureRunning_ = true;
  closeNotice_ = &closeNotice;
  // A display that goes away meanwhile closes the window once the procedure is over, not in its middle.
  const DisplayLossHold displayLoss;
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
  CentreOpenDialog(openDialog_, *TimerOnShow, *this);
}
