#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "app/MainForm.h"
#include "app/ProgramIcons.h"
#include "app/ProgressStrip.h"

// The window as its form description lays it out: sizes and places in pixels, Russian texts (the language
// switch puts in the English ones).
namespace {

constexpr int kClientWidth = 604;
constexpr int kClientHeight = 441;
constexpr int kToolBarHeight = 29;
constexpr int kStatusBarHeight = 19;
constexpr int kFixedFontPixels = 13;
constexpr QSize kGlyphSize{16, 16};

// Keys of their own for the toolbar's work: the log pane, which keeps the focus most of the time, uses
// neither.
const QKeySequence kUpdateKeys(Qt::CTRL | Qt::Key_U);
const QKeySequence kResetKeys(Qt::CTRL | Qt::Key_R);

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kFixedFontPixels);
  return font;
}

// The form's own enabled flag of a timer that is not armed.
constexpr const char* kTimerEnabledProperty = "enabled";

QTimer* CreateTimer(QObject* owner, const char* name, int intervalMs, bool running) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(name);
  timer->setInterval(intervalMs);
  if (running) {
    timer->start();
  }
  return timer;
}

QToolButton* CreateSpeedButton(QWidget* bar, const char* name, QRect place) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setGeometry(place);
  button->setAutoRaise(true);
  button->setIconSize(kGlyphSize);
  // Reached with Tab; a click leaves the focus where it was.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

void TMainForm::CreateComponents() {
  setObjectName("MainForm");
  // A fixed single border with system menu, minimise and close: no maximise, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowIcon(LoadProgramIcon(ProgramIcon::Window));
  // Right clicks on the bars would otherwise offer to hide the toolbar.
  setContextMenuPolicy(Qt::PreventContextMenu);

  CreateTimers();
  CreateMenus();
  CreateToolBar();
  CreateMainPanel();
  progressStrip_ = std::make_unique<ProgressStrip>(
      *PanelMenu, *CGaugeProgressProcent, *UniversalTimer, *TimerFlash,
      ProgressStripHost{.setStatusText = [this](const std::string& text) { SetStatusText(text); },
                        .toolBarWidth = [this] { return MainToolBar->width(); },
                        .processEvents = [] { QCoreApplication::processEvents(); }});

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setFixedHeight(kStatusBarHeight);
  StatusBarPanel = new QLabel(StatusBar);
  StatusBarPanel->setObjectName("StatusBarPanel");
  StatusBarPanel->setTextFormat(Qt::PlainText);
  StatusBarPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar->addWidget(StatusBarPanel, 1);
  setStatusBar(StatusBar);
  NameForScreenReaders();
}

void TMainForm::CreateToolBar() {
  MainToolBar = new QToolBar(this);
  MainToolBar->setObjectName("MainToolBar");
  MainToolBar->setMovable(false);
  MainToolBar->setFloatable(false);
  MainToolBar->setFixedHeight(kToolBarHeight);
  MainToolBar->setFont(FixedPitchFont());
  MainToolBar->toggleViewAction()->setVisible(false);
  SetShowHint(MainToolBar, false);
  addToolBar(Qt::TopToolBarArea, MainToolBar);

  // The bar's children sit where the form puts them, not where a toolbar layout would.
  SpeedButtonUpdateDevice = CreateSpeedButton(MainToolBar, "SpeedButtonUpdateDevice", {0, 2, 23, 22});
  SpeedButtonUpdateDevice->setIcon(LoadProgramIcon(ProgramIcon::UpdateFirmware));
  SpeedButtonUpdateDevice->setShortcut(kUpdateKeys);
  SetHint(SpeedButtonUpdateDevice, QStringLiteral("Обновление ПО устройства"));
  SetShowHint(SpeedButtonUpdateDevice, true);

  SpeedButtonReset = CreateSpeedButton(MainToolBar, "SpeedButtonReset", {23, 2, 23, 22});
  SpeedButtonReset->setIcon(LoadProgramIcon(ProgramIcon::Reset));
  SpeedButtonReset->setShortcut(kResetKeys);
  SetHint(SpeedButtonReset, QStringLiteral("Сброс устройства"));
  SetShowHint(SpeedButtonReset, true);

  Bevel1 = new QFrame(MainToolBar);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::NoFrame);
  Bevel1->setGeometry(46, 2, 5, 22);

  SpeedButtonLanguageMakerx = CreateSpeedButton(MainToolBar, "SpeedButtonLanguageMakerx", {51, 2, 23, 22});
  SpeedButtonLanguageMakerx->setText(QStringLiteral("L"));
  SpeedButtonLanguageMakerx->setVisible(false);

  PanelMenu = new Panel(MainToolBar);
  PanelMenu->setObjectName("PanelMenu");
  PanelMenu->setGeometry(74, 2, 412, 22);
  PanelMenu->setCursor(Qt::WhatsThisCursor);
  PanelMenu->setContextMenuPolicy(Qt::CustomContextMenu);
  // The bar's hints are off, and the panel inherits that until the language switch turns its own on.
  SetHint(PanelMenu, QStringLiteral("Выберите параметры в меню, после нажатия правой кнопки мыши"));
  SetShowHint(PanelMenu, false);

  CGaugeProgressProcent = new QProgressBar(PanelMenu);
  CGaugeProgressProcent->setObjectName("CGaugeProgressProcent");
  CGaugeProgressProcent->setGeometry(0, 0, 413, 22);
  CGaugeProgressProcent->setRange(0, 100);
  CGaugeProgressProcent->setValue(100);
  CGaugeProgressProcent->setAlignment(Qt::AlignCenter);
  CGaugeProgressProcent->setTextVisible(true);
  CGaugeProgressProcent->setVisible(false);

  connect(SpeedButtonUpdateDevice, &QToolButton::clicked, this, [this] { SpeedButtonUpdateDeviceClick(); });
  connect(SpeedButtonReset, &QToolButton::clicked, this, [this] { SpeedButtonResetClick(); });
  connect(SpeedButtonLanguageMakerx, &QToolButton::clicked, this,
          [this] { SpeedButtonLanguageMakerxClick(); });
  connect(PanelMenu, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(PanelMenu->mapToGlobal(at)); });
}

void TMainForm::CreateMainPanel() {
  MainPanel = new Panel(this);
  MainPanel->setObjectName("MainPanel");
  MainPanel->setFont(FixedPitchFont());
  auto* panelLayout = new QVBoxLayout(MainPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  PageControlMain = new QTabWidget(MainPanel);
  PageControlMain->setObjectName("PageControlMain");
  QFont pageFont = font();
  pageFont.setPixelSize(kFixedFontPixels);
  PageControlMain->setFont(pageFont);
  panelLayout->addWidget(PageControlMain);

  TabSheetMonitoring = new TabSheet;
  TabSheetMonitoring->setObjectName("TabSheetMonitoring");
  PageControlMain->addTab(TabSheetMonitoring, QString());
  TabSheetMonitoring->SetCaption(QStringLiteral("Мониторинг"));
  auto* sheetLayout = new QVBoxLayout(TabSheetMonitoring);
  sheetLayout->setContentsMargins(0, 0, 0, 0);

  // The log's banners and columns need every character to have the same width. A line wider than the pane
  // (a message naming a file, say) wraps at its edge rather than running out of sight.
  Memo = new QPlainTextEdit(TabSheetMonitoring);
  Memo->setObjectName("Memo");
  Memo->setFont(FixedPitchFont());
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->viewport()->installEventFilter(this);
  // Tab leaves the log for the toolbar instead of writing a tab into it.
  Memo->setTabChangesFocus(true);
  sheetLayout->addWidget(Memo);
  PageControlMain->setCurrentWidget(TabSheetMonitoring);

  setCentralWidget(MainPanel);
}

void TMainForm::CreateMenus() {
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");

  MenuItemDebug = new QAction(QStringLiteral("Отладка"), this);
  MenuItemDebug->setObjectName("MenuItemDebug");
  MenuItemDebug->setCheckable(true);

  MenuItemLog = new QAction(QStringLiteral("Лог обмена"), this);
  MenuItemLog->setObjectName("MenuItemLog");
  MenuItemLog->setCheckable(true);
  MenuItemLog->setVisible(false);

  auto* languageMenu = new QMenu(PopupMenu);
  languageMenu->setObjectName("MenuItemLanguagexItems");
  MenuItemLanguagex = new QAction(QStringLiteral("Язык/Language"), this);
  MenuItemLanguagex->setObjectName("MenuItemLanguagex");
  MenuItemLanguagex->setMenu(languageMenu);

  MenuItemLanguageRussianx = new QAction(QStringLiteral("Русский"), this);
  MenuItemLanguageRussianx->setObjectName("MenuItemLanguageRussianx");
  MenuItemLanguageRussianx->setCheckable(true);
  MenuItemLanguageEnglishx = new QAction(QStringLiteral("English"), this);
  MenuItemLanguageEnglishx->setObjectName("MenuItemLanguageEnglishx");
  MenuItemLanguageEnglishx->setCheckable(true);
  languageMenu->addAction(MenuItemLanguageRussianx);
  languageMenu->addAction(MenuItemLanguageEnglishx);

  PopupMenu->addAction(MenuItemDebug);
  PopupMenu->addAction(MenuItemLog);
  PopupMenu->addAction(MenuItemLanguagex);

  PopupMenuKeys = new QMenu(this);
  PopupMenuKeys->setObjectName("PopupMenuKeys");
  DeleteKeyx = new QAction(this);
  DeleteKeyx->setObjectName("DeleteKeyx");
  DeleteKeyx->setIcon(LoadProgramIcon(ProgramIcon::Delete));
  PopupMenuKeys->addAction(DeleteKeyx);

  CreateKeyboardActions();

  connect(MenuItemDebug, &QAction::triggered, this, [this] { MenuItemDebugClick(); });
  connect(MenuItemLanguageRussianx, &QAction::triggered, this, [this] { MenuItemLanguageRussianxClick(); });
  connect(MenuItemLanguageEnglishx, &QAction::triggered, this, [this] { MenuItemLanguageEnglishxClick(); });
}

void TMainForm::CreateKeyboardActions() {
  // The popup menu from the keyboard, below the toolbar strip where a right click would open it. Nothing is
  // chosen in it yet (choosing the language item would open its submenu at once): Down takes the first item.
  auto* popupFromKeyboard = new QAction(this);
  popupFromKeyboard->setObjectName("PopupMenuFromKeyboard");
  popupFromKeyboard->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
  addAction(popupFromKeyboard);
  connect(popupFromKeyboard, &QAction::triggered, this,
          [this] { PopupMenu->popup(PanelMenu->mapToGlobal(QPoint(0, PanelMenu->height()))); });

  // The pages in turn, from anywhere in the window (the log pane would take Ctrl+Tab for itself).
  auto* nextPage = new QAction(this);
  nextPage->setObjectName("NextPageFromKeyboard");
  nextPage->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
  auto* previousPage = new QAction(this);
  previousPage->setObjectName("PreviousPageFromKeyboard");
  previousPage->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
  addActions({nextPage, previousPage});
  const auto turnPage = [this](int step) {
    const int count = PageControlMain->count();
    if (count > 0) {
      PageControlMain->setCurrentIndex((PageControlMain->currentIndex() + step + count) % count);
    }
  };
  connect(nextPage, &QAction::triggered, this, [turnPage] { turnPage(1); });
  connect(previousPage, &QAction::triggered, this, [turnPage] { turnPage(-1); });
}

void TMainForm::CreateTimers() {
  TimerQORNOVRATOUCHTest = CreateTimer(this, "TimerQORNOVRATOUCHTest", 200, false);
  TimerOnShow = CreateTimer(this, "TimerOnShow", 1, false);
  UniversalTimer = CreateTimer(this, "UniversalTimer", 100, false);
  TimerFlash = CreateTimer(this, "TimerFlash", 1000, false);
  // Part of the form, enabled there, and without a handler: it keeps its name and settings (the enabled flag
  // as a property) but is never armed, since its ticks would only wake the process to do nothing.
  TimerCommon = CreateTimer(this, "TimerCommon", 100, false);
  TimerCommon->setProperty(kTimerEnabledProperty, true);

  // The dialog must follow the window as closely as the timers allow.
  TimerOnShow->setTimerType(Qt::PreciseTimer);
  connect(TimerQORNOVRATOUCHTest, &QTimer::timeout, this, [this] { TimerQORNOVRATOUCHTestTimer(); });
  connect(TimerOnShow, &QTimer::timeout, this, [this] { TimerOnShowTimer(); });
  connect(UniversalTimer, &QTimer::timeout, this, [this] { progressStrip_->UniversalTimerTimer(); });
  connect(TimerFlash, &QTimer::timeout, this, [this] { progressStrip_->TimerFlashTimer(); });
}
