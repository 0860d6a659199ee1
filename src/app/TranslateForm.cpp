/*
 * Walks a window and its descendants, looks up their texts by keys built from object names, and
 * applies those found. TranslateForm sets the window title, then passes the gathered components to
 * TranslateComponent, which collects the caption, items and hint rows, finds the role by class
 * name and hands the texts to the setter for that role. Setters that rebuild a list note the
 * selection or ticks first and put them back by index. The language is read once per call, so a
 * change of language shows only after another call.
 */
#include "app/TranslateForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "lang/Language.h"

namespace {

enum class Role {
  GroupBox,
  Panel,
  SpeedButton,
  TabSheet,
  TabControl,
  MenuItem,
  ComboBox,
  CheckBox,
  CheckListBox,
  ToolBar,
  RadioGroup,
  Label,
  UpDown,
  PaintBox,
  ScrollBar,
};

struct RoleClass {
  const char* className;
  Role role;
};

// In the order in which a component's class is compared; the first match decides.
constexpr RoleClass kRoleClasses[] = {
    {"QGroupBox", Role::GroupBox}, {"Panel", Role::Panel},           {"QToolButton", Role::SpeedButton},
    {"TabSheet", Role::TabSheet},  {"QTabBar", Role::TabControl},    {"QAction", Role::MenuItem},
    {"QComboBox", Role::ComboBox}, {"QCheckBox", Role::CheckBox},    {"QListWidget", Role::CheckListBox},
    {"QToolBar", Role::ToolBar},   {"RadioGroup", Role::RadioGroup}, {"QLabel", Role::Label},
    {"QSpinBox", Role::UpDown},    {"QWidget", Role::PaintBox},      {"QScrollBar", Role::ScrollBar},
};

// The meta-object names the exact class, so a subclass that declares Q_OBJECT under an unlisted
// name gets no role even if its base is listed. SetCaption relies on this match for its static
// casts. The comparison ignores case.
const RoleClass* RoleOf(const QObject& component) {
  const char* className = component.metaObject()->className();
  for (const RoleClass& candidate : kRoleClasses) {
    if (qstricmp(className, candidate.className) == 0) {
      return &candidate;
    }
  }
  return nullptr;
}

// One entry per line; a final line break ends the last entry rather than starting an empty one.
QStringList Lines(const QString& text) {
  // Splitting yields at least one string, so constLast is valid even for empty text, which ends as
  // no lines. "A\r\nB\r\n" splits into "A\r", "B\r" and "", and comes out as "A" and "B".
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.constLast().isEmpty()) {
    lines.removeLast();
  }
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) {
      line.chop(1);
    }
  }
  return lines;
}

// An absent value means that no row applies and the old text stays; a row with empty text still
// counts as present.
struct Entries {
  std::optional<QString> caption;
  std::optional<QString> items;
  std::optional<QString> hint;
};

void SetTabs(QTabBar& tabs, const QStringList& lines) {
  const int selected = tabs.currentIndex();
  while (tabs.count() > 0) {
    tabs.removeTab(tabs.count() - 1);
  }
  for (const QString& line : lines) {
    tabs.addTab(line);
  }
  // With tab 2 selected and only two new lines, 2 < 2 fails and the selection stays where adding
  // the tabs left it.
  if (selected < tabs.count()) {
    tabs.setCurrentIndex(selected);
  }
}

void SetComboItems(QComboBox& combo, const QStringList& lines) {
  const int chosen = combo.currentIndex();
  combo.clear();
  combo.addItems(lines);
  // Clearing drops the choice, so it is set again: index 2 in a list that now has two entries
  // becomes -1, no choice.
  combo.setCurrentIndex(chosen < combo.count() ? chosen : -1);
}

void SetCheckListItems(QListWidget& list, const QStringList& lines) {
  std::vector<Qt::CheckState> ticks;
  for (int i = 0; i < list.count(); ++i) {
    ticks.push_back(list.item(i)->checkState());
  }
  list.clear();
  for (const QString& line : lines) {
    auto* item = new QListWidgetItem(line, &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Giving the list as parent appends the item at once, so its index is count() - 1. With two
    // saved ticks and three new lines, the third item has index 2 and starts unchecked.
    const auto index = static_cast<std::size_t>(list.count() - 1);
    item->setCheckState(index < ticks.size() ? ticks[index] : Qt::Unchecked);
  }
}

void SetRadioGroup(RadioGroup& group, const Entries& entries) {
  // Read before SetItems replaces the buttons, and put back last.
  const int chosen = group.ItemIndex();
  if (entries.caption) {
    group.setTitle(*entries.caption);
  }
  if (entries.items) {
    group.SetItems(Lines(*entries.items));
  }
  group.SetItemIndex(chosen);
}

void SetCaption(QObject& component, Role role, const QString& caption) {
  switch (role) {
    case Role::GroupBox:
      static_cast<QGroupBox&>(component).setTitle(caption);
      break;
    case Role::Panel:
    case Role::Label:
      static_cast<QLabel&>(component).setText(caption);
      break;
    case Role::SpeedButton:
      static_cast<QToolButton&>(component).setText(caption);
      break;
    case Role::TabSheet:
      static_cast<TabSheet&>(component).SetCaption(caption);
      break;
    case Role::TabControl:
      SetTabs(static_cast<QTabBar&>(component), Lines(caption));
      break;
    case Role::MenuItem:
      static_cast<QAction&>(component).setText(caption);
      break;
    case Role::ComboBox:
      SetComboItems(static_cast<QComboBox&>(component), Lines(caption));
      break;
    case Role::CheckBox: {
      auto& box = static_cast<QCheckBox&>(component);
      const Qt::CheckState tick = box.checkState();
      box.setText(caption);
      box.setCheckState(tick);
      break;
    }
    case Role::CheckListBox:
      SetCheckListItems(static_cast<QListWidget&>(component), Lines(caption));
      break;
    // A caption row changes nothing here; a radio group's caption is set in SetRadioGroup instead.
    case Role::RadioGroup:
    case Role::ToolBar:
    case Role::UpDown:
    case Role::PaintBox:
    case Role::ScrollBar:
      break;
  }
}

std::optional<QString> Entry(const QByteArray& key, const TranslationRow* table, int language) {
  const TranslationRow* row = FindTranslation(key.constData(), table);
  if (row == nullptr) {
    return std::nullopt;
  }
  return QString::fromUtf8(TranslationText(*row, language));
}

void TranslateComponent(QObject& component, const QByteArray& formName, const TranslationRow* table,
                        int language) {
  const QByteArray prefix = formName + '_' + component.objectName().toUtf8();
  const Entries entries{Entry(prefix + "_Caption", table, language),
                        Entry(prefix + "_Items", table, language), Entry(prefix + "_Hint", table, language)};
  if (!entries.caption && !entries.items && !entries.hint) {
    return;
  }
  const RoleClass* role = RoleOf(component);
  if (role == nullptr) {
    return;
  }
  // Only a radio group uses the _Items text; it takes both texts together so that its choice is
  // restored once, after the buttons exist.
  if (role->role == Role::RadioGroup) {
    SetRadioGroup(static_cast<RadioGroup&>(component), entries);
  } else if (entries.caption) {
    SetCaption(component, role->role, *entries.caption);
  }
  if (entries.hint) {
    SetHint(&component, *entries.hint);
    // A QAction is not a widget, so it gets the hint text alone.
    if (role->role != Role::MenuItem && component.isWidgetType()) {
      SetShowHint(qobject_cast<QWidget*>(&component), true);
    }
  }
}

}  // namespace

void TranslateForm(const TranslationRow* table, QWidget* form) {
  const int language = LanguageIndex();
  const QByteArray formName = form->objectName().toUtf8();
  if (const std::optional<QString> caption = Entry(formName + "_Caption", table, language)) {
    form->setWindowTitle(*caption);
  }
  // Gathered first, since a translation may replace children (a radio group's buttons); those gone are
  // skipped.
  std::vector<QPointer<QObject>> components;
  // The search is recursive and asks for QObject rather than QWidget, so that actions are found
  // too.
  for (QObject* component : form->findChildren<QObject*>()) {
    components.emplace_back(component);
  }
  for (const QPointer<QObject>& component : components) {
    if (component != nullptr) {
      TranslateComponent(*component, formName, table, language);
    }
  }
}
