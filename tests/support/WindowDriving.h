// Driving the real window as a user would, from inside its process: waiting while events run, answering its
// message boxes and its open-file dialog, and following its log pane. Qt Widgets only (no Qt Test), so that
// the Windows build's window check uses it too.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Processes events until `condition` holds or `limitMs` pass; true when it holds.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs) {
  const QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) {
      return condition();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return true;
}

// A button's text as the user reads it: without the '&' that marks its key.
inline std::string ShownText(const QString& text) {
  QString shown = text;
  shown.remove(QLatin1Char('&'));
  return shown.toStdString();
}

// Every message box that appears, as "title: text", with its buttons' texts; answered so that nothing waits
// for a user: No where the box asks, else its first button.
class BoxRecorder {
 public:
  BoxRecorder() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  const std::vector<std::string>& Boxes() const { return boxes_; }
  // The buttons of each box in Boxes(), in the box's order.
  const std::vector<std::vector<std::string>>& Buttons() const { return buttons_; }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) {
        continue;
      }
      boxes_.push_back((box->windowTitle() + ": " + box->text()).toStdString());
      std::vector<std::string>& texts = buttons_.emplace_back();
      for (QAbstractButton* button : box->buttons()) {
        texts.push_back(ShownText(button->text()));
      }
      if (QAbstractButton* no = box->button(QMessageBox::No)) {
        no->click();
      } else if (!box->buttons().isEmpty()) {
        box->buttons().constFirst()->click();
      } else {
        box->close();
      }
    }
  }

  QTimer timer_;
  std::vector<std::string> boxes_;
  std::vector<std::vector<std::string>> buttons_;
};

// Chooses `path` in the next open-file dialog, as a user picking the file would, and notes what the dialog
// showed.
class FileChooser {
 public:
  explicit FileChooser(const std::string& path) : path_(QString::fromStdString(path)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) {
        return;
      }
      timer_.stop();
      answered_ = true;
      title_ = dialog->windowTitle().toStdString();
      acceptText_ = ShownText(dialog->labelText(QFileDialog::Accept));
      fileNameLabel_ = ShownText(dialog->labelText(QFileDialog::FileName));
      dialog->selectFile(path_);
      // Through QDialog, where accept() is public; the dialog's own accept() runs.
      static_cast<QDialog*>(dialog)->accept();
    });
    timer_.start(10);
  }
  bool Answered() const { return answered_; }
  const std::string& Title() const { return title_; }
  const std::string& AcceptText() const { return acceptText_; }
  const std::string& FileNameLabel() const { return fileNameLabel_; }

 private:
  QString path_;
  QTimer timer_;
  bool answered_ = false;
  std::string title_;
  std::string acceptText_;
  std::string fileNameLabel_;
};

// Every line the log pane has shown, in order, with a mark where it was cleared: the monitor's banners come
// and go faster than a test can look.
class LogHistory {
 public:
  static constexpr const char* kCleared = "<cleared>";

  explicit LogHistory(QPlainTextEdit& log) : log_(log) {
    QObject::connect(&log_, &QPlainTextEdit::textChanged, [this] { Follow(); });
    Follow();
  }
  std::size_t Size() const { return lines_.size(); }
  // True when the lines shown since `from` hold `expected` in this order, other lines between them.
  bool ShowedInOrder(std::size_t from, const std::vector<std::string>& expected) const {
    auto next = expected.begin();
    for (std::size_t i = from; i < lines_.size() && next != expected.end(); ++i) {
      if (lines_[i] == *next) {
        ++next;
      }
    }
    return next == expected.end();
  }
  std::string Text(std::size_t from) const {
    std::string text;
    for (std::size_t i = from; i < lines_.size(); ++i) {
      text += lines_[i] + "\n";
    }
    return text;
  }

 private:
  void Follow() {
    const QTextDocument* document = log_.document();
    const int count = document->isEmpty() ? 0 : document->blockCount();
    if (count < seen_ || (count == 0 && seen_ != 0)) {
      lines_.emplace_back(kCleared);
      seen_ = 0;
    }
    for (int i = seen_; i < count; ++i) {
      lines_.push_back(document->findBlockByNumber(i).text().toStdString());
    }
    seen_ = count;
  }

  QPlainTextEdit& log_;
  std::vector<std::string> lines_;
  int seen_ = 0;
};
