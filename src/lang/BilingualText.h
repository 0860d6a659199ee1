#pragma once

// A user-visible text in both languages, stored as one literal: the Russian variant, a NUL, the English
// variant and a NUL (the literal's own terminator). Define each text once, beside the code that shows it:
//   constexpr BilingualText kErrorTitle = BILINGUAL("Ошибка", "Error");
struct BilingualText {
  const char* variants;
};

// The two variants are joined with a separate "\0" literal so that an English text starting with a digit
// cannot be read as part of an octal escape.
#define BILINGUAL(russian, english) (BilingualText{russian "\0" english})
