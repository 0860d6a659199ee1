#pragma once

// Qt's own texts (the buttons of the boxes, the labels of the file dialog) in the program's language: Qt's
// Russian catalogue while the language is Russian (0), none for English, the language Qt is written in.
// Widgets already shown change their texts at once.
void UseQtTranslations(int languageIndex);
