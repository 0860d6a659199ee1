#pragma once

// A translation table: rows of a key and the texts in Russian and English (plain UTF-8, not bilingual
// literals; a text for a list holds one line per entry). The table ends at the first row whose key is empty.
// Keys are "<window>_Caption" for a window and "<window>_<component>_Caption", "_Items" or "_Hint" for its
// components, compared byte for byte.
struct TranslationRow {
  const char* key;
  const char* russian;
  const char* english;
};

// The row's text for a language: 0 Russian, any later language English.
const char* TranslationText(const TranslationRow& row, int language);

// True when the character just before the key's last '_' is a lower-case 'x': the component (or, for a
// window's own key, the window) keeps its texts in every language.
bool IsUntranslatedKey(const char* key);

// The first row with this key, or nullptr for an untranslated key or one the table lacks.
const TranslationRow* FindTranslation(const char* key, const TranslationRow* table);

// The program's table, for the main window.
extern const TranslationRow TranslationTable[];
