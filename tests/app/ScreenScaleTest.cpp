#include <QProcess>
#include <QProcessEnvironment>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <string>

#include "WindowFixture.h"
#include "app/ProgramIcons.h"

namespace {

// Qt takes the screen's scale when it starts, so each scale runs in a copy of this test program started with
// QT_SCALE_FACTOR; the copy's window then checks itself.
constexpr const char* kScaleCaseVariable = "VELT4ON_SCREEN_SCALE_CASE";

struct ScaleCase {
  const char* name;
  const char* factor;
  qreal scale;
  int glyphPixels;  // device pixels of a 16-pixel glyph
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.name;
}

class ScreenScale : public WindowTest, public testing::WithParamInterface<ScaleCase> {};

// On a screen scaled by 100, 150 or 200 % the window keeps its layout in the screen's own pixels: every
// fixed size grows with the scale, and the toolbar's glyphs are painted from the picture rendered for that
// many pixels.
TEST_P(ScreenScale, FixedSizesGrowWithTheScaleAndGlyphsStayCrisp) {
  const ScaleCase& c = GetParam();
  if (qEnvironmentVariableIsEmpty(kScaleCaseVariable)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", c.factor);
    environment.insert(kScaleCaseVariable, "1");
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(copy.waitForFinished(60000));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    return;
  }
  ASSERT_NE(form->windowHandle(), nullptr);
  EXPECT_DOUBLE_EQ(form->windowHandle()->devicePixelRatio(), c.scale);
  // The form's sizes in its own pixels, as the layout's tests know them.
  EXPECT_EQ(form->size(), QSize(604, 441));
  EXPECT_EQ(form->SpeedButtonUpdateDevice->geometry(), QRect(0, 2, 23, 22));
  const QPixmap window = form->grab();
  EXPECT_EQ(window.size(), QSize(qRound(604 * c.scale), qRound(441 * c.scale)));

  for (QToolButton* button : {form->SpeedButtonUpdateDevice, form->SpeedButtonReset}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QPixmap glyph = button->icon().pixmap(button->iconSize(), form->windowHandle()->devicePixelRatio());
    EXPECT_EQ(glyph.size(), QSize(c.glyphPixels, c.glyphPixels));
    const QString file = button == form->SpeedButtonReset ? "reset" : "update";
    // Compared as a pixmap holds pictures, with premultiplied alpha.
    const QImage rendered = QImage(QStringLiteral(":/icons/%1-%2.png").arg(file).arg(c.glyphPixels))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(glyph.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), rendered);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenScale,
                         testing::Values(ScaleCase{"Percent100", "1", 1.0, 16},
                                         ScaleCase{"Percent150", "1.5", 1.5, 24},
                                         ScaleCase{"Percent200", "2", 2.0, 32}),
                         testing::PrintToStringParamName());

}  // namespace
