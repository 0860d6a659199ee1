#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/OpenDialog.h"
#include "lang/Language.h"
#include "link/CommandExchange.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/SimTransport.h"

// A fresh main window, shown offscreen, over a settings file in its own temporary directory. The device poll
// is stopped after FormCreate started it, so that no poll runs in the middle of a test unless it asks.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.isValid());
    settingsPath = directory.filePath("velt4on-update.ini").toStdString();
    SetLanguageIndex(0);
    BeforeWindow();
    form = std::make_unique<TMainForm>(transport, settingsPath);
    pollRunningAfterCreate = form->TimerQORNOVRATOUCHTest->isActive();
    form->TimerQORNOVRATOUCHTest->stop();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  void TearDown() override {
    form.reset();
    SetLanguageIndex(0);
  }

  // Runs before the window is created (to prepare its settings file, or choose another in `settingsPath`).
  virtual void BeforeWindow() {}

  QTemporaryDir directory;
  std::string settingsPath;
  // The window's bus: empty unless a test attaches a controller.
  SimTransport transport;
  std::unique_ptr<TMainForm> form;
  bool pollRunningAfterCreate = false;
};

// Answers the next modal message box from inside its own modal loop: `answer` sees the box as it is shown and
// presses a button (or leaves that to the helper's default, the box's first button).
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  bool Answered() const { return answered_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      return;
    }
    timer_.stop();
    answered_ = true;
    answer_(*box);
    if (box->isVisible() && !box->buttons().isEmpty()) {
      box->buttons().constFirst()->click();
    }
  }

  std::function<void(QMessageBox&)> answer_;
  QTimer timer_;
  bool answered_ = false;
};

// The file's whole content; empty when it cannot be read.
inline QByteArray ReadFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
