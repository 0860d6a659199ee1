/*
 * Derives the settings file's path from the program's path. The file goes beside the program where
 * that directory is the user's, else under the same name into the configuration directory.
 * SettingsFilePath remembers the choice in chosenPath, which UseSettingsFile can set beforehand.
 */
#include "app/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <string_view>

namespace {
std::string chosenPath;
}

std::string SettingsPathFor(const std::string& programPath) {
  const std::size_t nameStart = programPath.find_last_of('/') + 1;  // npos + 1 is 0
  // A dot counts only within the file name: "/home/a.b/tool" becomes "/home/a.b/tool.ini", while
  // "/home/a/tool.exe" becomes "/home/a/tool.ini".
  const std::size_t dot = programPath.find_last_of('.');
  const std::size_t baseEnd = (dot != std::string::npos && dot >= nameStart) ? dot : programPath.size();
  return programPath.substr(0, baseEnd) + ".ini";
}

bool IsSystemProgramDirectory(const std::string& directory) {
  for (const std::string_view root : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
    // The character after the root must end the path component, so "/usr/bin" matches but
    // "/usrlocal" does not.
    if (directory.starts_with(root) && (directory.size() == root.size() || directory[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory,
                               bool programDirectoryIsUsers) {
  const std::string besideProgram = SettingsPathFor(programPath);
  if (programDirectoryIsUsers) {
    return besideProgram;
  }
  if (configDirectory.empty()) {
    return {};
  }
  const QString name = QFileInfo(QString::fromStdString(besideProgram)).fileName();
  return QDir(QString::fromStdString(configDirectory)).filePath(name).toStdString();
}

std::string SettingsPathForProgram(const std::string& programPath) {
  const QString directory = QFileInfo(QString::fromStdString(programPath)).absolutePath();
  return ChooseSettingsPath(programPath, UserConfigDirectory(), DirectoryIsUsers(directory.toStdString()));
}

std::string SettingsFilePath() {
  // An empty result is not remembered as a choice: the next call works it out again.
  if (chosenPath.empty()) {
    chosenPath = SettingsPathForProgram(QCoreApplication::applicationFilePath().toStdString());
    // The configuration directory may not exist yet on a fresh account.
    if (!chosenPath.empty()) {
      QDir().mkpath(QFileInfo(QString::fromStdString(chosenPath)).absolutePath());
    }
  }
  return chosenPath;
}

// Setting an empty path drops the choice, and the next SettingsFilePath call derives it afresh.
void UseSettingsFile(const std::string& path) {
  chosenPath = path;
}
