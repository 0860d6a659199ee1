/*
 * Switches the interface language as one sequence: the index, Qt's own texts, the menu ticks, the
 * monitor's state, the caption and the form's texts.
 */
#include "app/LanguageSwitch.h"

#include <QAction>
#include <cstdarg>

#include "app/MainForm.h"
#include "app/QtTranslations.h"
#include "app/TranslateForm.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/DeviceMonitor.h"

namespace {

// Both languages need exactly one %s, which ShowCaption fills with ProgramVersion.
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

int SetLanguage(TMainForm& form, int language) {
  // A mere query returns before anything changes, so the monitor keeps its connected state.
  if (language == -1) {
    return LanguageIndex();
  }
  const bool english = language == 1;
  // Set before the steps below, which work from the current language. Any value but 1 is stored as
  // 0: SetLanguage(form, 5) returns 0.
  SetLanguageIndex(english ? 1 : 0);
  UseQtTranslations(LanguageIndex());
  form.MenuItemLanguageRussianx->setChecked(!english);
  form.MenuItemLanguageEnglishx->setChecked(english);
  form.Monitor().SetDeviceConnected(false);
  ShowCaption(form);
  TranslateForm(TranslationTable, &form);
  return LanguageIndex();
}

void ShowCaption(TMainForm& form) {
  form.setWindowTitle(QString::fromUtf8(FormatCaption(SelectText(kCaption), ProgramVersion)));
}
