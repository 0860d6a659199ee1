/*
 * Checks first the arithmetic that places a box, then real message boxes raised by
 * MessageBoxFmt(). That call blocks until the box is answered, so each test sets up its
 * BoxAnswerer beforehand. The answerer's callback runs while the box is up and copies out what the
 * test compares after the call has returned.
 */
#include <QAbstractButton>
#include <QTimer>

#include "WindowFixture.h"
#include "app/MessageBoxes.h"
#include "app/Placement.h"

namespace {

using MessageBoxes = WindowTest;

TEST(BoxPlacement, CentresHorizontallyAndFiftyPixelsBelowTheWindowsCentre) {
  const QRect mainFrame(100, 100, 610, 470);
  // Across: 100 + 610/2 - 300/2 = 255. Down: 100 + 470/2 - 150/2 + 50 = 310.
  EXPECT_EQ(CentredPlacement(mainFrame, QSize(300, 150), kBoxBelowCentre), QPoint(255, 310));
  // Without a known size the box is placed as if it measured 400 by 400: 100 + 305 - 200 = 205
  // across and 100 + 235 - 200 + 50 = 185 down.
  EXPECT_EQ(CentredPlacement(mainFrame, std::nullopt, kBoxBelowCentre), QPoint(205, 185));
  // This row tells the two ways of rounding apart: 305 - 281 gives 24, while half of the
  // difference 610 - 563 would give 23.
  EXPECT_EQ(CentredPlacement(mainFrame, QSize(563, 419), 0), QPoint(124, 126));
  // Each half is truncated by itself, and nothing pulls a box back onto the screen.
  EXPECT_EQ(CentredPlacement(QRect(0, 0, 11, 11), QSize(3, 3), 0), QPoint(4, 4));
  EXPECT_EQ(CentredPlacement(QRect(-50, -40, 20, 20), QSize(900, 700), kBoxBelowCentre), QPoint(-490, -330));
  EXPECT_EQ(ReadableSize(QRect(0, 0, 0, 10)), std::nullopt);
}

struct KindCase {
  int kind;
  int language;
  const char* title;
  QMessageBox::StandardButtons buttons;
  QMessageBox::Icon icon;
};

TEST_F(MessageBoxes, EachKindHasItsTitleButtonsAndIconInBothLanguages) {
  const QMessageBox::StandardButtons ok = QMessageBox::Ok;
  const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
  // Kinds 0x20 and 0x30 get Yes and No although their low hex digit is zero, so there the buttons
  // come from the kind. In 0x14 they come from the value itself.
  const KindCase cases[] = {
      {0x10, 0, "Ошибка", ok, QMessageBox::Critical},
      {0x10, 1, "Error", ok, QMessageBox::Critical},
      {0x20, 0, "Вопрос", yesNo, QMessageBox::Question},
      {0x20, 1, "Question", yesNo, QMessageBox::Question},
      {0x30, 0, "Предупреждение", yesNo, QMessageBox::Warning},
      {0x30, 1, "Warning", yesNo, QMessageBox::Warning},
      {0x40, 0, "Информация", ok, QMessageBox::Information},
      {0x40, 1, "Information", ok, QMessageBox::Information},
      {0x00, 1, "", ok, QMessageBox::NoIcon},
      {0x50, 0, "", ok, QMessageBox::NoIcon},
      // Another low byte keeps whatever its flags say, with no buttons added.
      {0x14, 1, "", yesNo, QMessageBox::Critical},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", language " << c.language);
    SetLanguageIndex(c.language);
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    QString text;
    BoxAnswerer answerer([&](QMessageBox& box) {
      title = box.windowTitle();
      buttons = box.standardButtons();
      icon = box.icon();
      onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      text = box.text();
    });
    MessageBoxFmt(*form, c.kind, "value %d <b>", 42);
    ASSERT_TRUE(answerer.Answered());
    EXPECT_EQ(title, QString::fromUtf8(c.title));
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(icon, c.icon);
    EXPECT_TRUE(onTop);
    // The tag arrives as it was written, neither escaped nor stripped.
    EXPECT_EQ(text, "value 42 <b>");
  }
}

TEST_F(MessageBoxes, ReturnsTheCodeOfThePressedButton) {
  const std::pair<QMessageBox::StandardButton, int> presses[] = {
      {QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Ok, 1}};
  for (const auto& [press, code] : presses) {
    // The init capture makes a plain copy, since before C++20 a lambda cannot capture a structured
    // binding by name.
    BoxAnswerer answerer([press = press](QMessageBox& box) { box.button(press)->click(); });
    // The kind has to offer the button to be pressed, because button() returns null for one the
    // box does not have.
    EXPECT_EQ(MessageBoxFmt(*form, press == QMessageBox::Ok ? kBoxError : kBoxWarning, "?"), code);
  }
}

TEST_F(MessageBoxes, BoxAppearsBelowTheCentreOfTheWindow) {
  form->move(100, 100);
  QTest::qWait(20);
  QPoint shownAt;
  QRect boxFrame;
  BoxAnswerer answerer([&](QMessageBox& box) {
    // For a window pos() is the corner of its frame, title bar included, so the frame's size and
    // not the client size belongs in the comparison.
    shownAt = box.pos();
    boxFrame = box.frameGeometry();
  });
  MessageBoxFmt(*form, kBoxInformation, "A message long enough to give the box some width of its own");
  ASSERT_TRUE(answerer.Answered());
  const QRect mainFrame = form->frameGeometry();
  EXPECT_EQ(shownAt, CentredPlacement(mainFrame, boxFrame.size(), kBoxBelowCentre));
}

TEST_F(MessageBoxes, PollPausesWhileTheBoxIsUpAndRunsAfterwardsWhateverItsStateBefore) {
  for (const bool runningBefore : {false, true}) {
    SCOPED_TRACE(runningBefore);
    if (runningBefore) {
      form->TimerQORNOVRATOUCHTest->start();
    } else {
      form->TimerQORNOVRATOUCHTest->stop();
    }
    bool runningWhileUp = true;
    BoxAnswerer answerer([&](QMessageBox&) { runningWhileUp = form->TimerQORNOVRATOUCHTest->isActive(); });
    MessageBoxFmt(*form, kBoxError, "poll");
    ASSERT_TRUE(answerer.Answered());
    EXPECT_FALSE(runningWhileUp);
    // The poll runs after the box even when it was stopped before, so a caller that wants it
    // stopped must stop it again.
    EXPECT_TRUE(form->TimerQORNOVRATOUCHTest->isActive());
  }
  form->TimerQORNOVRATOUCHTest->stop();
}

TEST_F(MessageBoxes, OverlongTextIsCutAt999Bytes) {
  QString text;
  BoxAnswerer answerer([&](QMessageBox& box) { text = box.text(); });
  // The temporary string lives until the whole call has returned, so its pointer stays valid while
  // the box is up.
  MessageBoxFmt(*form, kBoxError, "%s", std::string(2000, 'y').c_str());
  EXPECT_EQ(text.size(), 999);
}

}  // namespace
