/*
 * Checks that SelectText returns a pointer into one literal holding both texts, chosen by the
 * shared language index: 0 for Russian, 1 for English.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lang/Language.h"

namespace {

class SelectTextTest : public testing::Test {
 protected:
  // The index outlives a test, so it goes back to 0 for the next one.
  void TearDown() override { SetLanguageIndex(0); }
};

TEST_F(SelectTextTest, PicksTheVariantOfTheCurrentLanguageInsideTheLiteral) {
  constexpr BilingualText kError = BILINGUAL("Ошибка", "Error");
  SetLanguageIndex(0);
  EXPECT_STREQ(SelectText(kError), "Ошибка");
  EXPECT_EQ(SelectText(kError), kError.variants);
  SetLanguageIndex(1);
  EXPECT_STREQ(SelectText(kError), "Error");
  // Plus one skips the zero that ends the Russian text.
  EXPECT_EQ(SelectText(kError), kError.variants + std::strlen("Ошибка") + 1);
}

TEST_F(SelectTextTest, AnEmptyEnglishVariantReadsNullAndAnEmptyRussianOneStaysEmpty) {
  SetLanguageIndex(1);
  EXPECT_STREQ(SelectText(BILINGUAL("Только русский", "")), "(null)");
  SetLanguageIndex(0);
  EXPECT_STREQ(SelectText(BILINGUAL("", "English only")), "");
  SetLanguageIndex(1);
  EXPECT_STREQ(SelectText(BILINGUAL("", "English only")), "English only");
}

// Inside one literal, a zero escape directly before the 1 would read as the octal escape \01.
TEST_F(SelectTextTest, AnEnglishTextStartingWithADigitIsNotSwallowedByTheSeparator) {
  SetLanguageIndex(1);
  EXPECT_STREQ(SelectText(BILINGUAL("Версия", "1.01 version")), "1.01 version");
}

}  // namespace
