// The start-up logo: blending by the mask, timing by a replaceable clock, a
// click ending it, missing pictures refused.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "tunelib/kit/controls/splash_wnd.h"

namespace {

QImage Filled(QColor colour, QSize size = QSize(8, 4)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(SplashWnd, MaskDecidesHowMuchOfTheLogoCovers) {
  const QImage logo = Filled(QColor(200, 100, 0)), desk = Filled(QColor(0, 50, 100));
  struct Case {
    QColor mask;
    double fade;
    QRgb expected;
  } cases[] = {
      {Qt::white, 1.0, qRgb(200, 100, 0)},  // opaque
      {Qt::black, 1.0, qRgb(0, 50, 100)},   // invisible
      {QColor(255, 0, 0), 1.0, qRgb(66, 66, 67)},  // alpha = 85
      {Qt::white, 0.0, qRgb(0, 50, 100)},   // not yet faded in
      {Qt::white, 0.5, qRgb(100, 75, 50)},
  };
  for (const Case& c : cases) {
    QRgb got = CSplashWnd::Compose(logo, Filled(c.mask), desk, c.fade).pixel(3, 2);
    EXPECT_NEAR(qRed(got), qRed(c.expected), 1) << c.mask.name().toStdString() << " " << c.fade;
    EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1);
    EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1);
  }
}

TEST(SplashWnd, FadesInHoldsAndFadesOutOverTheDisplayTime) {
  CSplashWnd splash;
  qint64 now = 10000;
  splash.SetClock([&now] { return now; });
  std::vector<std::pair<bool, double>> seen;
  auto step = [&](qint64 at) {
    seen.emplace_back(splash.isVisible(), splash.Fade());
    now = at;
  };
  // Steps far apart, so that the logo's own timer ticks between them even on
  // a loaded machine.
  QTimer::singleShot(150, [&] { step(10250); });  // half way in
  QTimer::singleShot(300, [&] { step(11000); });  // fully shown
  QTimer::singleShot(450, [&] { step(11750); });  // half way out
  QTimer::singleShot(600, [&] { step(12000); });  // done
  ASSERT_TRUE(splash.Show(Filled(Qt::red), Filled(Qt::white), 2000));
  EXPECT_FALSE(splash.isVisible());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].first);
  EXPECT_DOUBLE_EQ(seen[0].second, 0.0);
  EXPECT_DOUBLE_EQ(seen[1].second, 0.5);
  EXPECT_DOUBLE_EQ(seen[2].second, 1.0);
  EXPECT_DOUBLE_EQ(seen[3].second, 0.5);
  EXPECT_TRUE(seen[3].first);
}

TEST(SplashWnd, ClickEndsItEarly) {
  CSplashWnd splash;
  splash.SetClock([] { return qint64(0); });  // time never passes
  QTimer::singleShot(30, [&] { QTest::mouseClick(&splash, Qt::LeftButton); });
  EXPECT_TRUE(splash.Show(Filled(Qt::red), Filled(Qt::white), 2000));
  EXPECT_FALSE(splash.isVisible());
}

TEST(SplashWnd, MissingOrMismatchedPicturesAreRefused) {
  CSplashWnd splash;
  EXPECT_FALSE(splash.Show(QImage(), Filled(Qt::white), 2000));
  EXPECT_FALSE(splash.Show(Filled(Qt::red), QImage(), 2000));
  EXPECT_FALSE(splash.Show(Filled(Qt::red), Filled(Qt::white, QSize(9, 4)), 2000));
  EXPECT_FALSE(splash.isVisible());
}

}  // namespace
