#include "app/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
std::string chosenPath;
}

std::string SettingsPathFor(const std::string& programPath) {
  const std::size_t nameStart = programPath.find_last_of('/') + 1;  // npos + 1 is 0
  const std::size_t dot = programPath.find_last_of('.');
  const std::size_t baseEnd = (dot != std::string::npos && dot >= nameStart) ? dot : programPath.size();
  return programPath.substr(0, baseEnd) + ".ini";
}

std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory) {
  const std::string besideProgram = SettingsPathFor(programPath);
  const QFileInfo file(QString::fromStdString(besideProgram));
  if (file.exists() || QFileInfo(file.absolutePath()).isWritable() || configDirectory.empty()) {
    return besideProgram;
  }
  return QDir(QString::fromStdString(configDirectory)).filePath(file.fileName()).toStdString();
}

std::string SettingsFilePath() {
  if (chosenPath.empty()) {
    const QString configDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    chosenPath = ChooseSettingsPath(QCoreApplication::applicationFilePath().toStdString(),
                                    configDirectory.toStdString());
    // The configuration directory may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(QString::fromStdString(chosenPath)).absolutePath());
  }
  return chosenPath;
}

void UseSettingsFile(const std::string& path) {
  chosenPath = path;
}
