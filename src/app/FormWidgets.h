#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QTabWidget;

// Widgets for the roles of a form that Qt has no class of its own for. The form translation recognises a
// component's role by its exact class, so each role is one class.

// A flat panel whose caption is drawn in its middle, below any child it holds.
class Panel : public QLabel {
  Q_OBJECT
 public:
  explicit Panel(QWidget* parent = nullptr);
};

// One page of a QTabWidget; its caption is the text of its tab.
class TabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TabSheet(QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& caption);

 private:
  QTabWidget* OwningTabs() const;
  QString caption_;
};

// A titled group of radio buttons, one per entry of its list; at most one is chosen.
class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit RadioGroup(QWidget* parent = nullptr);

  QStringList Items() const;
  // Replaces every button; no entry is chosen afterwards.
  void SetItems(const QStringList& items);
  // The chosen entry, -1 for none.
  int ItemIndex() const;
  void SetItemIndex(int index);

 private:
  QButtonGroup* buttons_;
};
