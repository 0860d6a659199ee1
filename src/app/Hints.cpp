/*
 * Keeps a component's hint and its show flag as dynamic properties on the object itself. Both
 * setters store first and then rebuild a widget's tool tip from the two values, so they may be
 * called in either order.
 */
#include "app/Hints.h"

#include <QAbstractButton>
#include <QAction>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kHintProperty = "formHint";
constexpr const char* kShowHintProperty = "formShowHint";

// A button's tool tip also names its key, as the keyboard's users learn it there.
void ApplyToolTip(QWidget* widget) {
  QString shown = ShowHint(widget) ? Hint(widget) : QString();
  const auto* button = qobject_cast<QAbstractButton*>(widget);
  // The hint "Reset" with the key F5 gives "Reset (F5)"; a hidden or empty hint shows no key
  // either. A shortcut changed later appears only after the next setter call.
  if (!shown.isEmpty() && button != nullptr && !button->shortcut().isEmpty()) {
    shown += QStringLiteral(" (%1)").arg(button->shortcut().toString(QKeySequence::NativeText));
  }
  widget->setToolTip(shown);
}

}  // namespace

void SetHint(QObject* component, const QString& hint) {
  component->setProperty(kHintProperty, hint);
  if (auto* action = qobject_cast<QAction*>(component)) {
    action->setStatusTip(hint);
  } else if (auto* widget = qobject_cast<QWidget*>(component)) {
    ApplyToolTip(widget);
  }
}

QString Hint(const QObject* component) {
  return component->property(kHintProperty).toString();
}

void SetShowHint(QWidget* widget, bool show) {
  widget->setProperty(kShowHintProperty, show);
  ApplyToolTip(widget);
}

bool ShowHint(const QWidget* widget) {
  // A property never set reads as false, so tool tips start hidden.
  return widget->property(kShowHintProperty).toBool();
}
