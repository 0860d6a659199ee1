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

std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory,
                               bool fileBesideProgram, bool programDirectoryWritable) {
  const std::string besideProgram = SettingsPathFor(programPath);
  if (fileBesideProgram || programDirectoryWritable || configDirectory.empty()) {
    return besideProgram;
  }
  const QString name = QFileInfo(QString::fromStdString(besideProgram)).fileName();
  return QDir(QString::fromStdString(configDirectory)).filePath(name).toStdString();
}

std::string SettingsFilePath() {
  if (chosenPath.empty()) {
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    const QFileInfo besideProgram(QString::fromStdString(SettingsPathFor(programPath)));
    const QString configDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    chosenPath = ChooseSettingsPath(programPath, configDirectory.toStdString(), besideProgram.exists(),
                                    QFileInfo(besideProgram.absolutePath()).isWritable());
    // The configuration directory may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(QString::fromStdString(chosenPath)).absolutePath());
  }
  return chosenPath;
}

void UseSettingsFile(const std::string& path) {
  chosenPath = path;
}
