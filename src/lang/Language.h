#pragma once

#include "lang/BilingualText.h"

// The current language: 0 Russian (the value at start), 1 English. Only the language switch changes it.
int LanguageIndex();
void SetLanguageIndex(int index);

// The variant of a text for the current language, pointing into the literal itself. Russian returns the first
// variant even when it is empty; any later language steps past one variant per index and returns "(null)" for
// an empty variant.
const char* SelectText(BilingualText text);
const char* SelectText(const char* variants);
