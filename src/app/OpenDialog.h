#pragma once

#include <QPointer>
#include <QStringList>
#include <string>

class QFileDialog;
class QTimer;
class QWidget;

// The open-file dialog in flight: TimerOnShow puts it back in the middle of the main window on each of its
// first ticks after the dialog's window exists, overriding wherever the dialog placed itself.
struct OpenDialogPlacement {
  QPointer<QFileDialog> dialog;
  int remainingTicks = 0;
};

inline constexpr int kCentringTicks = 50;

// Runs the dialog with `timer` (TimerOnShow) centring it over `window`; true when the user chose a file.
bool ExecuteOpenDialogCentred(OpenDialogPlacement& placement, QTimer& timer, QFileDialog& dialog);

// One tick of TimerOnShow.
void CentreOpenDialog(OpenDialogPlacement& placement, QTimer& timer, const QWidget& window);

// "description|pattern|description|pattern..." as the dialog's name filters ("description (pattern)").
QStringList NameFiltersFrom(const std::string& filter);
