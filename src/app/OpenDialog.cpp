#include "app/OpenDialog.h"

#include <QFileDialog>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Placement.h"

namespace {
OpenDialogPlacement placement;
}

OpenDialogPlacement& DialogPlacement() {
  return placement;
}

bool ExecuteOpenDialogCentred(QFileDialog& dialog) {
  placement.dialog = &dialog;
  placement.remainingTicks = kCentringTicks;
  MainForm->TimerOnShow->start();
  const bool chosen = dialog.exec() == QDialog::Accepted;
  MainForm->TimerOnShow->stop();
  // The dialog lives only as long as its caller's frame.
  placement.dialog = nullptr;
  return chosen;
}

void CentreOpenDialog() {
  QFileDialog* dialog = placement.dialog;
  // Until the dialog's window is up a tick does not count.
  if (dialog == nullptr || !dialog->isVisible()) {
    return;
  }
  if (--placement.remainingTicks <= 0) {
    MainForm->TimerOnShow->stop();
  }
  dialog->move(CentredPlacement(MainForm->frameGeometry(), ReadableSize(dialog->frameGeometry()), 0));
}

QStringList NameFiltersFrom(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Several patterns are separated by ';' in the filter and by blanks in the dialog.
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters;
}
