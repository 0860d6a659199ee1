/*
 * Checks how TranslateForm rewrites a window's texts from a table. The fixture builds a form whose
 * object names match the table keys, which join form name, widget name and Caption, Hint or Items
 * with underscores. Tests choose a language with SetLanguageIndex, call TranslateForm, then read
 * the widgets back, so the index has to be set before the call. That index lives outside the
 * fixture and outlasts a test, which is why TearDown puts it back to 0.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/FormWidgets.h"
#include "app/Hints.h"
#include "app/TranslateForm.h"
#include "lang/Language.h"

// A label by another class name: the translation matches classes exactly, so it is not a label.
class DerivedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
};

namespace {

// The parent owns the new widget, so callers keep a plain pointer and never delete it. The object
// name is the middle part of the table key: "LabelName" on "TestForm" is found as
// "TestForm_LabelName_Caption".
template <typename Widget>
Widget* Named(QWidget* parent, const char* name) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  return widget;
}

// Reads the two lists in step, so `ticks` must have at least as many elements as `entries`.
// Constructing an item with the list as its parent also appends it, which keeps the rows in the
// order of `entries`.
void AddCheckable(QListWidget* list, const QStringList& entries, const QList<Qt::CheckState>& ticks) {
  for (qsizetype i = 0; i < entries.size(); ++i) {
    auto* item = new QListWidgetItem(entries[i], list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticks[i]);
  }
}

// Language index 0 takes the second column and index 1 the third; the row with an empty key ends
// the table. Some rows are there to be ignored: those for SpeedButtonGox, ButtonOk and
// LabelDerived must leave their widgets alone. The list rows differ on purpose: the combo box text
// ends in a line break that must not add a fourth entry, the radio items are separated by "\r\n",
// and the check list has fewer lines than the widget has entries.
const TranslationRow kTable[] = {
    {"TestForm_LabelName_Caption", "Имя", "Name"},
    {"TestForm_LabelName_Hint", "Подсказка", "Hint"},
    {"TestForm_PanelInfo_Caption", "Сведения", "Information"},
    {"TestForm_CheckBoxOption_Caption", "Флажок", "Option"},
    {"TestForm_ComboBoxMode_Caption", "один\nдва\nтри\n", "one\ntwo\nthree\n"},
    {"TestForm_CheckListBoxItems_Caption", "а\nб", "a\nb"},
    {"TestForm_TabControlPages_Caption", "первая\nвторая\nтретья", "first\nsecond\nthird"},
    {"TestForm_RadioGroupSpeed_Caption", "Скорость", "Speed"},
    {"TestForm_RadioGroupSpeed_Items", "медленно\r\nбыстро", "slow\r\nfast"},
    {"TestForm_GroupBoxFrame_Caption", "Рамка", "Frame"},
    {"TestForm_TabSheetFirst_Caption", "Лист", "Sheet"},
    {"TestForm_SpeedButtonGox_Caption", "Вперёд", "Go"},
    {"TestForm_SpeedButtonGox_Hint", "Вперёд", "Go"},
    {"TestForm_MenuItemHelp_Hint", "Справка", "Help text"},
    {"TestForm_ButtonOk_Caption", "Да", "Yes"},
    {"TestForm_LabelDerived_Caption", "Производная", "Derived"},
    {"TestForm_ScrollBarSide_Hint", "Прокрутка", "Scroll"},
    {"TestFormx_Caption", "Окно", "Window"},
    {"TestFormx_LabelName_Caption", "Имя", "Name"},
    {"TitledForm_Caption", "Заголовок", "Title"},
    {"", "", ""},
};

// Widgets start with placeholder texts that differ from the table, and with selections other than
// the default, so that both a missed translation and a lost selection show up.
class TranslateFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // First part of every key looked up for this form; renaming the form makes TranslateForm use
    // other rows.
    form.setObjectName("TestForm");
    form.setWindowTitle("caption from elsewhere");
    label = Named<QLabel>(&form, "LabelName");
    panel = Named<Panel>(&form, "PanelInfo");
    checkBox = Named<QCheckBox>(&form, "CheckBoxOption");
    checkBox->setChecked(true);
    combo = Named<QComboBox>(&form, "ComboBoxMode");
    combo->addItems({"1", "2", "3"});
    combo->setCurrentIndex(2);
    checkList = Named<QListWidget>(&form, "CheckListBoxItems");
    // Three entries against two lines in the table: after translation "a" has the tick of "x", "b"
    // the cleared box of "y", and the entry "z" is gone.
    AddCheckable(checkList, {"x", "y", "z"}, {Qt::Checked, Qt::Unchecked, Qt::Checked});
    tabBar = Named<QTabBar>(&form, "TabControlPages");
    for (const char* tab : {"1", "2", "3"}) {
      tabBar->addTab(tab);
    }
    tabBar->setCurrentIndex(1);
    radio = Named<RadioGroup>(&form, "RadioGroupSpeed");
    radio->SetItems({"1", "2"});
    radio->SetItemIndex(1);
    groupBox = Named<QGroupBox>(&form, "GroupBoxFrame");
    auto* tabs = new QTabWidget(&form);
    // Created without a parent because addTab takes it over. It then sits below the tab widget
    // rather than directly under the form, so its caption also shows that nested widgets are
    // reached.
    sheet = new TabSheet;
    sheet->setObjectName("TabSheetFirst");
    tabs->addTab(sheet, "page");
    untranslated = Named<QToolButton>(&form, "SpeedButtonGox");
    untranslated->setText("L");
    help = new QAction("Помощь", &form);
    help->setObjectName("MenuItemHelp");
    button = Named<QPushButton>(&form, "ButtonOk");
    button->setText("OK");
    derived = Named<DerivedLabel>(&form, "LabelDerived");
    derived->setText("derived");
    scrollBar = Named<QScrollBar>(&form, "ScrollBarSide");
  }
  // Runs after a failed assertion too, so a test that stops early does not leave English selected
  // for the next one.
  void TearDown() override { SetLanguageIndex(0); }

  // Held by value: its destructor deletes the child widgets and the action, and the pointers below
  // are valid only as long as it lives.
  QWidget form;
  QLabel* label = nullptr;
  Panel* panel = nullptr;
  QCheckBox* checkBox = nullptr;
  QComboBox* combo = nullptr;
  QListWidget* checkList = nullptr;
  QTabBar* tabBar = nullptr;
  RadioGroup* radio = nullptr;
  QGroupBox* groupBox = nullptr;
  TabSheet* sheet = nullptr;
  QToolButton* untranslated = nullptr;
  QAction* help = nullptr;
  QPushButton* button = nullptr;
  DerivedLabel* derived = nullptr;
  QScrollBar* scrollBar = nullptr;
};

TEST_F(TranslateFormTest, CaptionsAndHintsOfTheCurrentLanguage) {
  SetLanguageIndex(1);
  TranslateForm(kTable, &form);
  EXPECT_EQ(label->text(), "Name");
  EXPECT_EQ(Hint(label), "Hint");
  EXPECT_TRUE(ShowHint(label));
  EXPECT_EQ(label->toolTip(), "Hint");
  EXPECT_EQ(panel->text(), "Information");
  EXPECT_EQ(groupBox->title(), "Frame");
  EXPECT_EQ(sheet->Caption(), "Sheet");
  EXPECT_EQ(Hint(scrollBar), "Scroll");
  EXPECT_TRUE(ShowHint(scrollBar));
  // No row for the window's own key: its caption stays.
  EXPECT_EQ(form.windowTitle(), "caption from elsewhere");

  // Translating a form that is already in English works because rows are found by object name, not
  // by the text currently shown.
  SetLanguageIndex(0);
  TranslateForm(kTable, &form);
  EXPECT_EQ(label->text(), "Имя");
  EXPECT_EQ(sheet->Caption(), "Лист");
}

TEST_F(TranslateFormTest, ListsAreReplacedLineByLineKeepingSelectionsAndTicks) {
  SetLanguageIndex(1);
  TranslateForm(kTable, &form);

  EXPECT_EQ(checkBox->text(), "Option");
  EXPECT_TRUE(checkBox->isChecked());

  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "one");
  EXPECT_EQ(combo->itemText(2), "three");
  // Index 2 was selected before the entries were replaced; clearing and refilling the box without
  // restoring the index would lose it.
  EXPECT_EQ(combo->currentIndex(), 2);

  ASSERT_EQ(tabBar->count(), 3);
  EXPECT_EQ(tabBar->tabText(1), "second");
  EXPECT_EQ(tabBar->currentIndex(), 1);

  // Two entries now: each keeps the tick its index had.
  ASSERT_EQ(checkList->count(), 2);
  EXPECT_EQ(checkList->item(0)->text(), "a");
  EXPECT_EQ(checkList->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(checkList->item(1)->checkState(), Qt::Unchecked);

  EXPECT_EQ(radio->title(), "Speed");
  // The table text is "slow\r\nfast"; a carriage return left on the first item would make this
  // comparison fail.
  EXPECT_EQ(radio->Items(), (QStringList{"slow", "fast"}));
  EXPECT_EQ(radio->ItemIndex(), 1);
}

// Each widget here has a row that must not take full effect, for a different reason:
// SpeedButtonGox has a name ending in x, ButtonOk is a QPushButton, and DerivedLabel is not
// exactly a QLabel.
TEST_F(TranslateFormTest, LeavesUntranslatedNamesForeignClassesAndMenuItemsOtherTexts) {
  SetLanguageIndex(1);
  TranslateForm(kTable, &form);
  EXPECT_EQ(untranslated->text(), "L");
  EXPECT_TRUE(Hint(untranslated).isEmpty());
  EXPECT_EQ(button->text(), "OK");
  EXPECT_EQ(derived->text(), "derived");
  // A menu item's hint row gives the hint and changes nothing else.
  EXPECT_EQ(Hint(help), "Help text");
  // An action shows its hint through the status tip, where the label in the first test uses the
  // tool tip.
  EXPECT_EQ(help->statusTip(), "Help text");
  EXPECT_EQ(help->text(), "Помощь");
}

// The x rule looks only at the name just before the last underscore. "TestFormx_Caption" is
// therefore skipped, while "TestFormx_LabelName_Caption" is applied although its form name ends in
// x.
TEST_F(TranslateFormTest, TheWindowsOwnRowSetsItsCaptionUnlessItsNameEndsInX) {
  SetLanguageIndex(1);
  form.setObjectName("TitledForm");
  TranslateForm(kTable, &form);
  EXPECT_EQ(form.windowTitle(), "Title");

  form.setObjectName("TestFormx");
  form.setWindowTitle("kept");
  TranslateForm(kTable, &form);
  EXPECT_EQ(form.windowTitle(), "kept");
  // No row exists for a label on "TitledForm", so this text can only come from the second call.
  EXPECT_EQ(label->text(), "Name");
}

}  // namespace

#include "TranslateFormTest.moc"
