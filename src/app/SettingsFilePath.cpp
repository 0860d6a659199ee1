#include "app/SettingsFilePath.h"

#include <QCoreApplication>
#include <QDir>

#include "settings/SettingsLocation.h"

namespace {
std::string chosenPath;
}

std::string SettingsFilePath() {
  if (chosenPath.empty()) {
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    chosenPath = SettingsPathForProgram(program.toStdString());
    // The configuration directory may not exist yet on a fresh account; a directory that cannot be made
    // shows at the first save.
    if (!chosenPath.empty()) {
      MakeSettingsDirectory(chosenPath);
    }
  }
  return chosenPath;
}

void UseSettingsFile(const std::string& path) {
  chosenPath = path;
}
