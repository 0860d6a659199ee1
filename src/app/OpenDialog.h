#pragma once

#include <QPointer>
#include <QStringList>
#include <string>

class QFileDialog;

// The open-file dialog in flight: TimerOnShow puts it back in the middle of the main window on each of its
// first ticks after the dialog's window exists, overriding wherever the dialog placed itself.
struct OpenDialogPlacement {
  QPointer<QFileDialog> dialog;
  int remainingTicks = 0;
};
OpenDialogPlacement& DialogPlacement();

inline constexpr int kCentringTicks = 50;

// Runs the dialog with TimerOnShow centring it; true when the user chose a file.
bool ExecuteOpenDialogCentred(QFileDialog& dialog);

// One tick of TimerOnShow.
void CentreOpenDialog();

// "description|pattern|description|pattern..." as the dialog's name filters ("description (pattern)").
QStringList NameFiltersFrom(const std::string& filter);
