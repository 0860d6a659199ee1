#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

// Where the program carries Qt's texts inside (the Windows build), they are resources of a static library,
// whose registration nothing else would pull into the program.
#ifdef VELT4ON_QT_TRANSLATIONS_BUILT_IN
static void RegisterBuiltInQtTranslations() {
  Q_INIT_RESOURCE(QtTranslations);
}
#endif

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
#ifdef VELT4ON_QT_TRANSLATIONS_BUILT_IN
    RegisterBuiltInQtTranslations();
#endif
    russian = new QTranslator(application);
    // Built in, or else the installed Qt's.
    const QLocale locale(QLocale::Russian);
    russianLoaded = russian->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QStringLiteral(":/translations")) ||
                    russian->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  // Installing again would put a second copy in Qt's list; removing first keeps one.
  QCoreApplication::removeTranslator(russian);
  if (languageIndex == 0 && russianLoaded) {
    QCoreApplication::installTranslator(russian);
  }
}
