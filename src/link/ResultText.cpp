/*
 * Turns a result code into text in the current language by searching a constant table, and falls
 * back to a pattern that shows the number.
 */
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/LinkResult.h"

namespace {

struct ResultTextEntry {
  LinkResult code;
  BilingualText text;
};

constexpr ResultTextEntry kResultTexts[] = {
    {LinkOk, BILINGUAL("Нет ошибок", "No errors")},
    {LinkNoLibrary, BILINGUAL("Ошибка загрузки драйвера HID.DLL", "Error loading driver HID.DLL")},
    {LinkNoFunction,
     BILINGUAL("Отсутствует функция в драйвере HID.DLL", "There is no function in the driver HID.DLL")},
    {LinkExchangeFailed,
     BILINGUAL("Ошибка обмена данными с контроллером", "Failed to communicate with the controller")},
    {LinkDisconnected, BILINGUAL("Контроллер отключен", "Controller is disconnected")},
    {LinkTimeout, BILINGUAL("Вышел таймаут ожидания ответа", "Out of the timeout response")},
    {LinkNoPermission,
     BILINGUAL("Нет прав на доступ к контроллеру: установите правило udev 70-velt4on.rules",
               "No permission to access the controller: install the udev rule 70-velt4on.rules")},
    {LinkInUse,
     BILINGUAL("Контроллер занят другой программой", "The controller is in use by another program")},
    {LinkParamError, BILINGUAL("Ошибка в параметрах", "Error in parameters")},
    {LinkResultError, BILINGUAL("Ошибка результата", "Failed result")},
};

// Both languages must keep exactly one %d, as the code is the only argument given to the pattern.
constexpr BilingualText kUnknownResult = BILINGUAL("Неизвестная ошибка USB: %d", "Unknown error USB: %d");

}  // namespace

std::string ResultText(LinkResult code) {
  for (const ResultTextEntry& entry : kResultTexts) {
    if (entry.code == code) {
      return SelectText(entry.text);
    }
  }
  // In English, code 42 becomes "Unknown error USB: 42".
  return FormatText(SelectText(kUnknownResult), code);
}
