/*
 * Holds one language index for the whole process, without locking, and finds a text's variant by
 * walking over the NULs in its literal.
 */
#include "lang/Language.h"

#include <cstring>

namespace {
int currentLanguage = 0;
}

int LanguageIndex() {
  return currentLanguage;
}

void SetLanguageIndex(int index) {
  currentLanguage = index;
}

const char* SelectText(const char* variants) {
  const char* text = variants;
  for (int i = 0; i < currentLanguage; ++i) {
    // The extra 1 steps over the NUL.
    text += std::strlen(text) + 1;
    if (*text == '\0') {
      return "(null)";
    }
  }
  return text;
}

const char* SelectText(BilingualText text) {
  return SelectText(text.variants);
}
