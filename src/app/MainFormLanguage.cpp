#include <QAction>
#include <cstdarg>

#include "app/MainForm.h"
#include "app/QtTranslations.h"
#include "app/TranslateForm.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/DeviceMonitor.h"

// The window's language: the caption, the translated components and the language items' ticks.

namespace {

// The program's version as the caption shows it.
constexpr const char* ProgramVersion = "1.01";

constexpr BilingualText kCaption =
    BILINGUAL("Программа обновления QOR VELT4ON. Версия %s ( QOR firmware service )",
              "Update program QOR VELT4ON. Version %s ( QOR firmware service )");
// The caption is formatted into 240 bytes, terminator included.
constexpr std::size_t kCaptionLimit = 239;

std::string FormatCaption(const char* format, ...) VELT4ON_PRINTF(1, 2);
std::string FormatCaption(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args, kCaptionLimit);
  va_end(args);
  return text;
}

}  // namespace

int TMainForm::SetLanguage(int language) {
  if (language == -1) {
    return LanguageIndex();
  }
  const bool english = language == 1;
  SetLanguageIndex(english ? 1 : 0);
  UseQtTranslations(LanguageIndex());
  MenuItemLanguageRussianx->setChecked(!english);
  MenuItemLanguageEnglishx->setChecked(english);
  monitor_->SetDeviceConnected(false);
  ShowCaption();
  TranslateForm(TranslationTable, this);
  NameForScreenReaders();
  return LanguageIndex();
}

void TMainForm::ShowCaption() {
  setWindowTitle(QString::fromUtf8(FormatCaption(SelectText(kCaption), ProgramVersion)));
}
