/*
 * Checks the message for each listed result code in both interface languages by switching the
 * language index and comparing the whole text. Codes without a text of their own must give a
 * general message that contains the number, so negative values are tried as well.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "lang/Language.h"
#include "link/LinkResult.h"

namespace {

struct ResultTextCase {
  const char* name;
  LinkResult code;
  std::string russian;
  std::string english;
};

// The suite builds its test names from this output, so name may hold only letters, digits and
// underscores and must be unique. That is why -1 appears as "UnknownMinus1".
void PrintTo(const ResultTextCase& c, std::ostream* out) {
  *out << c.name;
}

class ResultTexts : public testing::TestWithParam<ResultTextCase> {
 protected:
  // The language index outlives a single test and the body leaves it at 1, so it is put back to 0
  // for whatever test runs next.
  void TearDown() override { SetLanguageIndex(0); }
};

TEST_P(ResultTexts, GivesTheTextOfEachLanguage) {
  const ResultTextCase& c = GetParam();
  // Sets the index explicitly instead of relying on the default, so the result does not depend on
  // test order.
  SetLanguageIndex(0);
  EXPECT_EQ(ResultText(c.code), c.russian);
  SetLanguageIndex(1);
  EXPECT_EQ(ResultText(c.code), c.english);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, ResultTexts,
    testing::Values(
        ResultTextCase{"Ok", LinkOk, "Нет ошибок", "No errors"},
        ResultTextCase{"NoLibrary", LinkNoLibrary, "Ошибка загрузки драйвера HID.DLL",
                       "Error loading driver HID.DLL"},
        ResultTextCase{"NoFunction", LinkNoFunction, "Отсутствует функция в драйвере HID.DLL",
                       "There is no function in the driver HID.DLL"},
        ResultTextCase{"ExchangeFailed", LinkExchangeFailed, "Ошибка обмена данными с контроллером",
                       "Failed to communicate with the controller"},
        ResultTextCase{"Disconnected", LinkDisconnected, "Контроллер отключен", "Controller is disconnected"},
        ResultTextCase{"Timeout", LinkTimeout, "Вышел таймаут ожидания ответа",
                       "Out of the timeout response"},
        ResultTextCase{"NoPermission", LinkNoPermission,
                       "Нет прав на доступ к контроллеру: установите правило udev 70-velt4on.rules",
                       "No permission to access the controller: install the udev rule 70-velt4on.rules"},
        ResultTextCase{"InUse", LinkInUse, "Контроллер занят другой программой",
                       "The controller is in use by another program"},
        ResultTextCase{"ParamError", LinkParamError, "Ошибка в параметрах", "Error in parameters"},
        ResultTextCase{"ResultError", LinkResultError, "Ошибка результата", "Failed result"},
        // Unknown codes: the pattern with the code as a signed decimal number.
        ResultTextCase{"Unknown8", 8, "Неизвестная ошибка USB: 8", "Unknown error USB: 8"},
        ResultTextCase{"UnknownMinus1", -1, "Неизвестная ошибка USB: -1", "Unknown error USB: -1"},
        ResultTextCase{"UnknownMinus255", -255, "Неизвестная ошибка USB: -255", "Unknown error USB: -255"}),
    testing::PrintToStringParamName());

}  // namespace
