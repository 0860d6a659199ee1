#pragma once

#include <QString>

class QObject;
class QWidget;

// A component's hint and whether it is shown, kept apart as a form keeps them: a widget shows its hint as a
// tool tip only while ShowHint is on; a menu action shows it in the status bar and has no ShowHint of its
// own. A button's tool tip names its key after the hint.
void SetHint(QObject* component, const QString& hint);
QString Hint(const QObject* component);
void SetShowHint(QWidget* widget, bool show);
bool ShowHint(const QWidget* widget);
