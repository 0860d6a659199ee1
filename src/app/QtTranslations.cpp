#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {
// Loaded once, owned by the application object.
QPointer<QTranslator> russian;
bool russianLoaded = false;
}  // namespace

void UseQtTranslations(int languageIndex) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) {
    return;
  }
  if (russian == nullptr) {
    russian = new QTranslator(application);
    russianLoaded = russian->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  // Installing again would put a second copy in Qt's list; removing first keeps one.
  QCoreApplication::removeTranslator(russian);
  if (languageIndex == 0 && russianLoaded) {
    QCoreApplication::installTranslator(russian);
  }
}
