/*
 * Finds a key's row by linear scan and picks its text for a language.
 */
#include "app/Translation.h"

#include <cstring>

const char* TranslationText(const TranslationRow& row, int language) {
  return language <= 0 ? row.russian : row.english;
}

bool IsUntranslatedKey(const char* key) {
  const char* lastSeparator = std::strrchr(key, '_');
  // "MainForm_ComboBox_Hint" is untranslated, as "ComboBox" ends in 'x'; the middle test keeps
  // "_Hint" from reading before its start.
  return lastSeparator != nullptr && lastSeparator != key && lastSeparator[-1] == 'x';
}

const TranslationRow* FindTranslation(const char* key, const TranslationRow* table) {
  if (IsUntranslatedKey(key)) {
    return nullptr;
  }
  for (const TranslationRow* row = table; row->key != nullptr && row->key[0] != '\0'; ++row) {
    if (std::strcmp(row->key, key) == 0) {
      return row;
    }
  }
  return nullptr;
}
