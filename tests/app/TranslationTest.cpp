/*
 * Checks the lookup beneath the form translation: which keys count as untranslated, which row a
 * key finds, and which column a language index selects. Small local tables cover the rules, and
 * the last test pins the contents of the program's own table.
 */
#include <gtest/gtest.h>

#include "app/Translation.h"

namespace {

// Only a lower-case x directly before the last underscore counts. "MainFormx_PanelMenu_Hint" is
// false because that letter is u; a key with no underscore, or nothing before it, is false too.
TEST(IsUntranslatedKey, LooksAtTheLetterBeforeTheLastSeparator) {
  const std::pair<const char*, bool> cases[] = {
      {"MainForm_MenuItemLanguagex_Caption", true},
      {"MainForm_SpeedButtonLanguageMakerx_Hint", true},
      {"MainForm_MenuItemDebug_Caption", false},
      {"MainFormx_Caption", true},
      {"MainFormx_PanelMenu_Hint", false},
      {"MainForm_PanelMenuX_Hint", false},
      {"x_Caption", true},
      {"_Caption", false},
      {"NoSeparator", false},
      {"", false},
  };
  for (const auto& [key, untranslated] : cases) {
    EXPECT_EQ(IsUntranslatedKey(key), untranslated) << key;
  }
}

// Results are compared as row addresses, which tells the two rows with the same key apart. The
// Itemx row exists but is refused for its x, and the row after the empty key is out of reach.
TEST(FindTranslation, FindsTheFirstMatchingRowBeforeTheEndOfTheTable) {
  const TranslationRow table[] = {
      {"Form_Label_Caption", "Метка", "Label"},    {"Form_Label_Caption", "Вторая", "Second"},
      {"Form_Itemx_Caption", "Пункт", "Item"},     {"", "", ""},
      {"Form_AfterEnd_Caption", "После", "After"},
  };
  EXPECT_EQ(FindTranslation("Form_Label_Caption", table), &table[0]);
  EXPECT_EQ(FindTranslation("form_label_caption", table), nullptr);
  EXPECT_EQ(FindTranslation("Form_Itemx_Caption", table), nullptr);
  EXPECT_EQ(FindTranslation("Form_AfterEnd_Caption", table), nullptr);
  EXPECT_EQ(FindTranslation("Form_Missing_Hint", table), nullptr);
  EXPECT_STREQ(TranslationText(table[0], 0), "Метка");
  EXPECT_STREQ(TranslationText(table[0], 1), "Label");
}

// The keys stand in table order, since key i must be found at row i. A row added to or moved in
// the table needs the same change here.
TEST(FindTranslation, TheProgramsTableHoldsItsSixRows) {
  const char* keys[] = {"MainForm_SpeedButtonUpdateDevice_Hint",
                        "MainForm_SpeedButtonReset_Hint",
                        "MainForm_PanelMenu_Hint",
                        "MainForm_TabSheetMonitoring_Caption",
                        "MainForm_MenuItemDebug_Caption",
                        "MainForm_MenuItemLog_Caption"};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(FindTranslation(keys[i], TranslationTable), &TranslationTable[i]) << keys[i];
  }
  // Index 6, just past the last listed key, must be the empty row that stops the search.
  EXPECT_STREQ(TranslationTable[std::size(keys)].key, "");
  EXPECT_EQ(FindTranslation("MainForm_Caption", TranslationTable), nullptr);
}

}  // namespace
