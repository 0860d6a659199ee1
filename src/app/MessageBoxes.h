#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

#include "lang/BilingualText.h"

// Flag bits of a box kind beyond its low byte.
inline constexpr int kBoxYesNo = 0x04;
inline constexpr int kBoxTopMost = 0x40000;

// What a kind makes of a box: its title (none for a kind outside the four) and the flags word it is shown
// with, the added buttons included (the top-most bit is added when it is shown).
struct BoxKindStyle {
  const BilingualText* title;
  int flags;
};
BoxKindStyle StyleForKind(int kind);

// The icon and the buttons a flags word asks for, and the answer code of a pressed button (1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; 0 for none).
QMessageBox::Icon IconForFlags(int flags);
QMessageBox::StandardButtons ButtonsForFlags(int flags);
int AnswerForButton(QMessageBox::StandardButton button);

// Shows the modal box over `window` (none: wherever the system puts it), placed when it appears, and returns
// the answer code.
int ShowCentredBox(const QString& text, const QString& title, int flags, QWidget* window);

// A box of a kind with its title, over `window`.
int ShowMessageBox(int kind, const std::string& text, QWidget* window);

// The box's text written to stderr instead, where no one is left to click it; returns the answer that
// refuses (No, or Cancel, where the box has it; else OK).
int WriteBoxToStandardError(int kind, const std::string& text);
