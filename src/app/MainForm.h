#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/OpenDialog.h"
#include "app/UpdateFileChoice.h"
#include "lang/BilingualText.h"
#include "link/ControllerLink.h"
#include "link/DeviceMonitor.h"
#include "link/HidTransport.h"
#include "link/LinkShell.h"
#include "update/UpdateShell.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class Panel;
class ProgressStrip;
class TabSheet;

// The program's one window. Its components carry the names (objectName) by which the settings, the
// translation table and the rest of the program know them. Creating the window runs FormCreate; closing it
// runs FormCloseQuery. The window is also the shells that the monitor, the procedures and the file choice
// talk to, and owns the link to the controller on `transport` with its monitor.
class TMainForm : public QMainWindow, public LinkShell, public UpdateShell, public FileChoiceHost {
  Q_OBJECT

 public:
  // The window keeps its settings in the file at `settingsPath` (none when empty).
  TMainForm(HidTransport& transport, std::string settingsPath, QWidget* parent = nullptr);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Components, in their declaration order.
  QToolBar* MainToolBar = nullptr;
  QStatusBar* StatusBar = nullptr;
  Panel* MainPanel = nullptr;
  QTimer* TimerQORNOVRATOUCHTest = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* MenuItemLog = nullptr;
  QAction* MenuItemLanguagex = nullptr;
  QAction* MenuItemLanguageRussianx = nullptr;
  QAction* MenuItemLanguageEnglishx = nullptr;
  Panel* PanelMenu = nullptr;
  QToolButton* SpeedButtonLanguageMakerx = nullptr;
  QProgressBar* CGaugeProgressProcent = nullptr;
  QFrame* Bevel1 = nullptr;
  QToolButton* SpeedButtonReset = nullptr;
  QAction* MenuItemDebug = nullptr;
  QTimer* TimerOnShow = nullptr;
  QTimer* UniversalTimer = nullptr;
  QTabWidget* PageControlMain = nullptr;
  TabSheet* TabSheetMonitoring = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QTimer* TimerFlash = nullptr;
  QToolButton* SpeedButtonUpdateDevice = nullptr;
  QMenu* PopupMenuKeys = nullptr;
  QAction* DeleteKeyx = nullptr;
  QTimer* TimerCommon = nullptr;  // never armed; its "enabled" property keeps the form's setting
  // Panel 0 of the status bar.
  QLabel* StatusBarPanel = nullptr;

  // The work of the two toolbar buttons; tests put their own in place.
  std::function<void()> UpdateProcedure;
  std::function<void()> ResetProcedure;

  // Event handlers.
  void FormCreate();
  void FormCloseQuery();
  void MemoDblClick();
  void MenuItemDebugClick();
  void SpeedButtonUpdateDeviceClick();
  void SpeedButtonResetClick();
  void MenuItemLanguageRussianxClick();
  void MenuItemLanguageEnglishxClick();
  void SpeedButtonLanguageMakerxClick();
  void TimerQORNOVRATOUCHTestTimer();
  void TimerOnShowTimer();

  ControllerLink& Link() { return *link_; }
  // The open-file dialog that TimerOnShow centres, while one is up.
  const OpenDialogPlacement& OpenDialogInFlight() const { return openDialog_; }
  DeviceMonitor& Monitor() { return *monitor_; }
  // Lets the link look at the bus only when `watch` reports a change (none: on every poll), and takes the
  // watch's events in as they arrive. The watch outlives the window.
  void WatchHotplug(HotplugWatch* watch);

  void ShowDebugItems(bool visible);
  // 1 selects English, -1 only asks, anything else selects Russian. A switch ticks the language's menu item,
  // makes the monitor greet an attached controller anew, and re-titles the window. Returns the language now
  // set.
  int SetLanguage(int language);
  // The caption in the current language, with the program's version.
  void ShowCaption();
  // The names and descriptions of the controls for screen readers, in the current language.
  void NameForScreenReaders();
  // At start-up: the window's position, page, switches and language from the settings file.
  void LoadSettings();
  // At the close: the same values into the settings file.
  void SaveSettings();
  // The toolbar strip with its gauge and notices.
  ProgressStrip& Progress() { return *progressStrip_; }
  // True while a toolbar procedure runs: no second one may start, and the buttons stay disabled.
  bool ToolbarProcedureRunning() const { return toolbarProcedureRunning_; }

  // A close asked by a signal: the window closes as by its close button, but what the close has to say goes
  // to stderr instead of a box, and questions are answered No. Asked while the window is not shown yet (from
  // a box of the start-up), the close is left to whoever shows it (RunMainWindow).
  void CloseBySignal();
  bool ClosedBySignal() const { return closedBySignal_; }
  // The program's exit code: non-zero after an error reported on stderr at a close by a signal.
  int ExitCode() const { return exitCode_; }

  // Enables both toolbar buttons exactly when not busy and a controller is connected.
  void UpdateButtons(bool busy);
  // Status bar panel 0.
  void SetStatusText(const std::string& text);

  // LinkShell: the log pane, the status bar, the toolbar buttons, the poll timer and the gauge.
  void LogLine(const std::string& line) override;
  void NewLog() override;
  bool ExchangeLogEnabled() override;
  void ControllerStatus(const std::string& text) override { SetStatusText(text); }
  void ControllerSeen() override { UpdateButtons(false); }
  void ControllerLost() override { UpdateButtons(false); }
  void PollingChanged(bool polling) override { EnablePollTimer(polling); }
  void TransferStarted(int total, const std::string& statusText) override;
  void BytesWritten(int amount) override;
  void TransferOver() override;
  // UpdateShell.
  int MessageBox(int kind, const std::string& text) override;
  void ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) override;
  // FileChoiceHost.
  DialogOutcome ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) override;
  std::unique_ptr<SettingsStore> OpenSettings() override;

  std::string StatusText() const;

  // The settings file; another one takes its place for the saves to come.
  const std::string& SettingsPath() const { return settingsPath_; }
  void UseSettingsFile(std::string path) { settingsPath_ = std::move(path); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  void CreateToolBar();
  void CreateMainPanel();
  void CreateMenus();
  void CreateTimers();
  void CreateKeyboardActions();
  void EnablePollTimer(bool enabled);
  void RunToolbarProcedure(const std::function<void()>& procedure, const BilingualText& closeNotice);

  std::string settingsPath_;
  std::unique_ptr<ControllerLink> link_;
  std::unique_ptr<DeviceMonitor> monitor_;
  std::unique_ptr<ProgressStrip> progressStrip_;
  OpenDialogPlacement openDialog_;
  bool toolbarProcedureRunning_ = false;
  // What the status bar says when a close has to wait for the running procedure.
  const BilingualText* closeNotice_ = nullptr;
  bool closeAfterProcedure_ = false;
  bool closing_ = false;
  bool closedBySignal_ = false;
  int exitCode_ = 0;
};

// The one main window, from its creation until it is destroyed.
extern TMainForm* MainForm;
