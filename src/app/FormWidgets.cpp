#include "app/FormWidgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

Panel::Panel(QWidget* parent) : QLabel(parent) {
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignCenter);
  // A caption is text, never markup: notices may carry any characters.
  setTextFormat(Qt::PlainText);
}

TabSheet::TabSheet(QWidget* parent) : QWidget(parent) {}

QTabWidget* TabSheet::OwningTabs() const {
  // Inside a QTabWidget a page's parent is the widget's internal stack.
  for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(ancestor)) {
      return tabs->indexOf(const_cast<TabSheet*>(this)) >= 0 ? tabs : nullptr;
    }
  }
  return nullptr;
}

QString TabSheet::Caption() const {
  QTabWidget* tabs = OwningTabs();
  return tabs != nullptr ? tabs->tabText(tabs->indexOf(const_cast<TabSheet*>(this))) : caption_;
}

void TabSheet::SetCaption(const QString& caption) {
  caption_ = caption;
  // A screen reader entering the page names it as its tab does.
  setAccessibleName(caption);
  if (QTabWidget* tabs = OwningTabs()) {
    tabs->setTabText(tabs->indexOf(this), caption);
  }
}

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
  buttons_->setExclusive(true);
  setLayout(new QVBoxLayout);
}

QStringList RadioGroup::Items() const {
  QStringList items;
  for (QAbstractButton* button : buttons_->buttons()) {
    items << button->text();
  }
  return items;
}

void RadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    delete button;
  }
  int id = 0;
  for (const QString& item : items) {
    auto* button = new QRadioButton(item, this);
    layout()->addWidget(button);
    buttons_->addButton(button, id++);
  }
}

int RadioGroup::ItemIndex() const {
  return buttons_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; lifting exclusivity is the only way to clear it.
  if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}
