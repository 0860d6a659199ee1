#include "app/OpenDialog.h"

#include <QFileDialog>
#include <QTimer>

#include "app/Placement.h"

bool ExecuteOpenDialogCentred(OpenDialogPlacement& placement, QTimer& timer, QFileDialog& dialog) {
  placement.dialog = &dialog;
  placement.remainingTicks = kCentringTicks;
  timer.start();
  const bool chosen = dialog.exec() == QDialog::Accepted;
  timer.stop();
  // The dialog lives only as long as its caller's frame.
  placement.dialog = nullptr;
  return chosen;
}

void CentreOpenDialog(OpenDialogPlacement& placement, QTimer& timer, const QWidget& window) {
  QFileDialog* dialog = placement.dialog;
  // Until the dialog's window is up a tick does not count.
  if (dialog == nullptr || !dialog->isVisible()) {
    return;
  }
  if (--placement.remainingTicks <= 0) {
    timer.stop();
  }
  dialog->move(CentredPlacement(window.frameGeometry(), ReadableSize(dialog->frameGeometry()), 0));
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
