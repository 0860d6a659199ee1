/*
 * Checks how filter strings are converted and how the form's file dialog behaves while it is open.
 * ExecuteOpenDialog() blocks, so a DialogDriver built before the call acts as the user from timer
 * ticks inside the dialog's own event loop. What it records there is compared once the call has
 * returned.
 */
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "WindowFixture.h"
#include "app/Placement.h"

namespace {

using OpenDialog = WindowTest;

TEST(OpenDialogFilters, EachDescriptionAndPatternPairBecomesOneNameFilter) {
  EXPECT_EQ(NameFiltersFrom("*.LDR|*.LDR"), QStringList{"*.LDR (*.LDR)"});
  // Semicolons between patterns become spaces, the separator Qt expects inside the brackets.
  EXPECT_EQ(NameFiltersFrom("Firmware|*.LDR;*.BIN|All files|*"),
            (QStringList{"Firmware (*.LDR *.BIN)", "All files (*)"}));
  EXPECT_TRUE(NameFiltersFrom("").isEmpty());
  // A description with no pattern after it yields no filter.
  EXPECT_TRUE(NameFiltersFrom("no pattern").isEmpty());
}

// Runs `step` on each timer tick while a file dialog is up, until it returns true.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<bool(QFileDialog&)> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog != nullptr && dialog->isVisible() && step_(*dialog)) {
        timer_.stop();
      }
    });
    timer_.start(5);
  }

 private:
  // Members are destroyed in reverse order, so the timer goes before the step it calls.
  std::function<bool(QFileDialog&)> step_;
  QTimer timer_;
};

TEST_F(OpenDialog, DialogIsCentredForItsFirstTicksThenStaysWhereTheUserPutsIt) {
  const QString chosen = directory.filePath("image.LDR");
  QFile file(chosen);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  form->move(100, 100);
  QTest::qWait(20);

  QPoint centredAt;
  QPoint expected;
  // Phase 0 lasts until the centring ends; after that the number counts ticks.
  int phase = 0;
  bool dragged = false;
  QPoint keptAt;
  bool nativeOff = false;
  QStringList filters;
  QString title;
  DialogDriver driver([&](QFileDialog& dialog) {
    if (phase == 0) {
      // Dragged during the first ticks, the dialog is put back; wait until the timer has let it go.
      if (form->TimerOnShow->isActive()) {
        if (!dragged) {
          dialog.move(3, 3);
          dragged = true;
        }
        return false;
      }
      centredAt = dialog.pos();
      expected = CentredPlacement(form->frameGeometry(), dialog.frameGeometry().size(), 0);
      nativeOff = dialog.testOption(QFileDialog::DontUseNativeDialog);
      filters = dialog.nameFilters();
      title = dialog.windowTitle();
      dialog.move(7, 9);
      phase = 1;
      return false;
    }
    // Phases 1 to 9 each wait one tick, about 45 ms in all, so a late re-centring would still show
    // in keptAt.
    if (phase++ < 10) {
      return false;
    }
    keptAt = dialog.pos();
    // As the user types the name into the dialog's file name field.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) {
      ADD_FAILURE() << "no file name field";
      // Without this the dialog would stay open and the test would hang.
      dialog.reject();
      return true;
    }
    name->setText("image.LDR");
    // QFileDialog::accept() is protected but public in QDialog; being virtual, it still runs the
    // file dialog's version.
    static_cast<QDialog&>(dialog).accept();
    return true;
  });

  OpenDialogRequest request{directory.path().toStdString(), "The choice of device firmware update file",
                            "*.LDR|*.LDR", "LDR"};
  std::string path;
  EXPECT_EQ(form->ExecuteOpenDialog(request, path), DialogOutcome::Chosen);
  EXPECT_EQ(QString::fromStdString(path), chosen);
  EXPECT_TRUE(dragged);
  EXPECT_EQ(centredAt, expected);
  EXPECT_EQ(keptAt, QPoint(7, 9));
  EXPECT_TRUE(nativeOff);
  EXPECT_EQ(filters, QStringList{"*.LDR (*.LDR)"});
  EXPECT_EQ(title, "The choice of device firmware update file");
  // The form must not keep a pointer to a dialog that has ended.
  EXPECT_EQ(form->OpenDialogInFlight().dialog, nullptr);
}

TEST_F(OpenDialog, CancellingStopsTheCentringAtOnce) {
  bool centringWhileUp = false;
  DialogDriver driver([&](QFileDialog& dialog) {
    centringWhileUp = form->TimerOnShow->isActive();
    dialog.reject();
    return true;
  });
  // A cancelled dialog has to leave the caller's path alone, which this starting value reveals.
  std::string path = "unchanged";
  EXPECT_EQ(form->ExecuteOpenDialog(OpenDialogRequest{}, path), DialogOutcome::Cancelled);
  EXPECT_EQ(path, "unchanged");
  EXPECT_TRUE(centringWhileUp);
  EXPECT_FALSE(form->TimerOnShow->isActive());
  EXPECT_EQ(form->OpenDialogInFlight().dialog, nullptr);
}

}  // namespace
