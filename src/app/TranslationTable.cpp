/*
 * Holds the main window's texts as constant rows.
 */
#include "app/Translation.h"

// The header's extern declaration gives this const array external linkage. The empty-key row must
// stay last, since FindTranslation stops there.
const TranslationRow TranslationTable[] = {
    {"MainForm_SpeedButtonUpdateDevice_Hint", "Обновление ПО устройства", "Firmware update"},
    {"MainForm_SpeedButtonReset_Hint", "Сброс устройства", "Reset device"},
    {"MainForm_PanelMenu_Hint", "Выберите параметры в меню, после нажатия правой кнопки мыши",
     "Select Options from the menu after clicking the right mouse button"},
    {"MainForm_TabSheetMonitoring_Caption", "Мониторинг", "Monitoring"},
    {"MainForm_MenuItemDebug_Caption", "Отладка", "Debug"},
    {"MainForm_MenuItemLog_Caption", "Лог обмена", "Communication log"},
    {"", "", ""},
};
