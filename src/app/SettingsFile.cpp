#include "app/SettingsFile.h"

#include <QFileInfo>

#include "app/IniSettingsStore.h"
#include "app/SettingsLocation.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"

namespace {
constexpr BilingualText kOpenError = BILINGUAL("Ошибка чтения файла конфигурации программы",
                                               "Error reading the configuration file of the program");
}

std::unique_ptr<SettingsStore> OpenSettingsFile() {
  const std::string path = SettingsFilePath();
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || (file.exists() && (!file.isFile() || !file.isReadable()))) {
    MessageBoxFmt(kBoxError, "%s", SelectText(kOpenError));
    return nullptr;
  }
  return std::make_unique<IniSettingsStore>(path);
}
