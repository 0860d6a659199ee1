#include "app/SettingsFilePath.h"

#include <QCoreApplication>
#include <QDir>

#include "settings/SettingsLocation.h"

std::string ProgramSettingsFilePath() {
  const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  const std::string path = SettingsPathForProgram(program.toStdString());
  // The configuration directory may not exist yet on a fresh account; a directory that cannot be made
  // shows at the first save.
  if (!path.empty()) {
    MakeSettingsDirectory(path);
  }
  return path;
}
