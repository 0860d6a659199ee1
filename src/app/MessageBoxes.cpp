/*
 * Turns an integer message kind into a modal box, or into a line on stderr when nobody can click,
 * and returns the answer as a number. StyleForKind first settles the title and the final flags,
 * from which the icon and buttons are then read. Both routes go through it, so the stderr route
 * chooses its answer from the same buttons the box would show.
 */
#include "app/MessageBoxes.h"

#include <QShowEvent>
#include <cstdio>

#include "app/Placement.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "update/UpdateShell.h"

namespace {

constexpr BilingualText kErrorTitle = BILINGUAL("Ошибка", "Error");
constexpr BilingualText kQuestionTitle = BILINGUAL("Вопрос", "Question");
constexpr BilingualText kWarningTitle = BILINGUAL("Предупреждение", "Warning");
constexpr BilingualText kInformationTitle = BILINGUAL("Информация", "Information");

// The low byte of the flags holds two independent fields: 0x34 splits into icon 0x30 and buttons
// 4. Higher bits affect neither.
constexpr int kIconMask = 0xF0;
constexpr int kButtonsMask = 0x0F;

// A box that moves itself over its window once it has its final size, before it appears on the screen.
class CentredBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QWidget* window = parentWidget();
    if (placed_ || window == nullptr) {
      return;
    }
    // Set once, so that showing the same box again leaves it where the user has moved it.
    placed_ = true;
    move(CentredPlacement(window->frameGeometry(), ReadableSize(frameGeometry()), kBoxBelowCentre));
  }

 private:
  bool placed_ = false;
};

}  // namespace

// Matches the whole low byte, so only a kind with no button bits gets a title. 0x31 falls to the
// default: no title, but its flags still give a warning icon with OK and Cancel. A plain 0x30
// becomes a yes/no question unless kBoxStatement is set, and that bit is then removed.
BoxKindStyle StyleForKind(int kind) {
  switch (kind & 0xFF) {
    case 0x10:
      return {&kErrorTitle, kind};
    case 0x20:
      return {&kQuestionTitle, kind | kBoxYesNo};
    case 0x30:
      return {&kWarningTitle, (kind & kBoxStatement) != 0 ? kind & ~kBoxStatement : kind | kBoxYesNo};
    case 0x40:
      return {&kInformationTitle, kind};
    default:
      return {nullptr, kind};
  }
}

QMessageBox::Icon IconForFlags(int flags) {
  switch (flags & kIconMask) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ButtonsForFlags(int flags) {
  switch (flags & kButtonsMask) {
    case 1:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
      return QMessageBox::Yes | QMessageBox::No;
    case 5:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

int AnswerForButton(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return 1;
    case QMessageBox::Cancel:
      return 2;
    case QMessageBox::Abort:
      return 3;
    case QMessageBox::Retry:
      return 4;
    case QMessageBox::Ignore:
      return 5;
    case QMessageBox::Yes:
      return 6;
    case QMessageBox::No:
      return 7;
    default:
      return 0;
  }
}

int ShowCentredBox(const QString& text, const QString& title, int flags, QWidget* window) {
  CentredBox box(IconForFlags(flags), title, text, ButtonsForFlags(flags), window);
  // The text is the program's message, never markup.
  box.setTextFormat(Qt::PlainText);
  // Must come before exec(), since changing the window flags of a visible widget hides it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & kBoxTopMost) != 0);
  box.exec();
  // exec() gives the pressed button only for standard buttons; anything else (a quitting program) is none.
  return AnswerForButton(box.standardButton(box.clickedButton()));
}

int ShowMessageBox(int kind, const std::string& text, QWidget* window) {
  const BoxKindStyle style = StyleForKind(kind);
  const QString title = style.title != nullptr ? QString::fromUtf8(SelectText(*style.title)) : QString();
  return ShowCentredBox(QString::fromUtf8(CutUtf8(text, kMaxFormattedText)), title, style.flags | kBoxTopMost,
                        window);
}

int WriteBoxToStandardError(int kind, const std::string& text) {
  std::fprintf(stderr, "velt4on-update: %s\n", CutUtf8(text, kMaxFormattedText).c_str());
  std::fflush(stderr);
  // With no one to ask, the answer is a refusal where the buttons offer one, No before Cancel:
  // buttons 3 give 7, buttons 1 give 2, and a plain OK box gives 1.
  const QMessageBox::StandardButtons buttons = ButtonsForFlags(StyleForKind(kind).flags);
  for (const QMessageBox::StandardButton refusal : {QMessageBox::No, QMessageBox::Cancel}) {
    if (buttons.testFlag(refusal)) {
      return AnswerForButton(refusal);
    }
  }
  return AnswerForButton(QMessageBox::Ok);
}
