// The baseline of the start benchmark: a bare window of the program's size showing a text pane in the
// fixed-pitch font of the program's log pane, so that it pays for the same fonts. It ends after its first
// frame as the program does under VELT4ON_EXIT_AFTER_SHOW.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>

#include "app/ExitAfterFirstFrame.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ExitAfterFirstFrameIfAsked(application);
  QPlainTextEdit pane;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(13);
  pane.setFont(font);
  pane.setFixedSize(604, 441);
  pane.show();
  return QApplication::exec();
}
