#include "app/Hints.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kHintProperty = "formHint";
constexpr const char* kShowHintProperty = "formShowHint";

void ApplyToolTip(QWidget* widget) {
  widget->setToolTip(ShowHint(widget) ? Hint(widget) : QString());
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
  return widget->property(kShowHintProperty).toBool();
}
