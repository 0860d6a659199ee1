#pragma once

#include "app/Translation.h"

class QWidget;

// Re-titles a window and the components it holds from a table, in the current language. A component is known
// by its objectName and its role by its exact class (a class derived from a listed one is not that role):
// - QGroupBox, Panel, QToolButton, TabSheet, QLabel: _Caption sets the caption (of a tab sheet: its tab).
// - QTabBar, QComboBox, QListWidget: _Caption sets the list, one entry per line, keeping the selected tab,
//   the chosen entry, or the ticks of the entries by index.
// - QCheckBox: _Caption sets the text, keeping the tick.
// - RadioGroup: _Caption sets the title and _Items the buttons, keeping the chosen one.
// - QAction: _Caption sets the text; _Hint sets the hint only.
// - QToolBar, QSpinBox, QWidget, QScrollBar: only a hint.
// A _Hint row sets the hint and, except on a menu action, switches ShowHint on. Components of other classes,
// and those whose name ends in 'x', are left as they are.
void TranslateForm(const TranslationRow* table, QWidget* form);
