// The custom controls on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/controls/bkgnd_controls.h"
#include "tunelib/kit/controls/color_button.h"
#include "tunelib/kit/controls/color_popup.h"
#include "tunelib/kit/controls/picture_static.h"

namespace {

QImage Strip(int frames, int side = 4) {
  QImage strip(side, side * frames, QImage::Format_RGB32);
  for (int k = 0; k < frames; ++k) {
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) strip.setPixel(x, k * side + y, qRgb(k * 10, 0, 0));
    }
  }
  return strip;
}

// The frames shown after each of ticks ticks.
std::vector<int> Frames(CAnimStatic& anim, int ticks) {
  std::vector<int> seen;
  for (int i = 0; i < ticks; ++i) {
    anim.Advance();
    seen.push_back(anim.CurrentFrame());
  }
  return seen;
}

TEST(AnimStatic, HoldsTheTenthFrameForThirteenTicks) {
  CAnimStatic anim;
  ASSERT_TRUE(anim.SetBitmap(Strip(16), 4, 4, 16));
  std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8};
  expected.insert(expected.end(), 13, 9);
  for (int f : {10, 11, 12, 13, 14, 15, 0, 1}) expected.push_back(f);
  EXPECT_EQ(Frames(anim, int(expected.size())), expected);
}

TEST(AnimStatic, ShortStripsRunWithoutThePause) {
  for (int count : {1, 5, 9, 10}) {
    CAnimStatic anim;
    ASSERT_TRUE(anim.SetBitmap(Strip(count), 4, 4, count));
    std::vector<int> expected;
    for (int i = 1; i <= 2 * count; ++i) expected.push_back(i % count);
    if (count == 10) expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0};
    EXPECT_EQ(Frames(anim, int(expected.size())), expected) << count;
  }
}

TEST(AnimStatic, StripsThatDoNotHoldTheirFramesAreRefused) {
  CAnimStatic anim;
  anim.resize(10, 10);
  // 63 is no multiple of 16: neither the rounded-up nor the rounded-down
  // frame height makes a strip of it.
  EXPECT_FALSE(anim.SetBitmap(Strip(16).copy(0, 0, 4, 63), 4, 4, 16));
  EXPECT_FALSE(anim.SetBitmap(Strip(16).copy(0, 0, 4, 63), 4, 63 / 16, 16));
  EXPECT_FALSE(anim.SetBitmap(Strip(16), 5, 4, 16));
  EXPECT_FALSE(anim.SetBitmap(QImage(), 4, 4, 16));
  EXPECT_FALSE(anim.SetBitmap(Strip(2), 4, 0, 2));
  EXPECT_EQ(anim.FrameCount(), 0);
  anim.Advance();
  EXPECT_EQ(anim.grab().toImage().pixel(5, 5), qRgb(0, 0, 0));
}

TEST(AnimStatic, CentresSmallFramesOnBlack) {
  CAnimStatic anim;
  anim.resize(12, 12);
  ASSERT_TRUE(anim.SetBitmap(Strip(3), 4, 4, 3));
  anim.Advance();  // frame 1, red 10
  QImage shot = anim.grab().toImage();
  EXPECT_EQ(shot.pixel(6, 6), qRgb(10, 0, 0));
  EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 0));
}

TEST(BkgndControls, RadioButtonOfTheNonAutomaticStyleOnlyReportsItsClick) {
  QWidget parent;
  auto* a = new CBkgndRadioButton("A", &parent);
  auto* b = new CBkgndRadioButton("B", &parent);
  b->move(0, 30);
  a->setChecked(true);
  b->SetAutomatic(false);
  parent.show();
  QSignalSpy clicks(b, &QAbstractButton::clicked);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clicks.size(), 1);
  EXPECT_FALSE(b->isChecked());
  EXPECT_TRUE(a->isChecked());
  b->SetAutomatic(true);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
}

TEST(BkgndControls, ShorterTextLeavesNoRemains) {
  auto background = [] {
    auto* parent = new QWidget;
    parent->resize(200, 30);
    QPalette palette = parent->palette();
    palette.setColor(QPalette::Window, QColor(30, 120, 60));
    parent->setPalette(palette);
    parent->setAutoFillBackground(true);
    return parent;
  };
  std::unique_ptr<QWidget> changed(background()), fresh(background());
  auto* label = new CBkgndStatic("A much longer text than the next", changed.get());
  label->setGeometry(0, 0, 200, 30);
  changed->show();
  (void)changed->grab();
  label->SetWindowText("Short");
  auto* other = new CBkgndStatic("Short", fresh.get());
  other->setGeometry(0, 0, 200, 30);
  fresh->show();
  EXPECT_EQ(changed->grab().toImage(), fresh->grab().toImage());
  // The skin shows through: where there is no text, the parent's colour.
  EXPECT_EQ(changed->grab().toImage().pixel(190, 25), qRgb(30, 120, 60));
}

TEST(PictureStatic, ShowsThePictureCentredOrSaysThereIsNone) {
  CPictureStatic picture;
  picture.resize(40, 30);
  const QImage empty = picture.grab().toImage();
  QImage red(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  picture.SetBitmap(red);
  QImage shot = picture.grab().toImage();
  EXPECT_EQ(shot.pixel(20, 15), qRgb(255, 0, 0));
  EXPECT_NE(shot.pixel(5, 5), qRgb(255, 0, 0));
  picture.SetBitmap(QImage(500, 500, QImage::Format_RGB32));  // larger: cut, not spilled
  picture.SetBitmap(QImage());
  EXPECT_EQ(picture.grab().toImage(), empty);
}

TEST(ColorPopup, GridColoursRunFromPaleToVividToDark) {
  EXPECT_EQ(CColorPopup::CellColor(0, -1), QColor(255, 255, 255));
  EXPECT_EQ(CColorPopup::CellColor(23, -1), QColor(0, 0, 0));
  EXPECT_EQ(CColorPopup::CellColor(0, 0), QColor(195, 177, 177));   // pale red
  EXPECT_EQ(CColorPopup::CellColor(11, 0), QColor(245, 27, 27));
  EXPECT_EQ(CColorPopup::CellColor(12, 0), QColor(255, 0, 0));       // vivid red
  EXPECT_EQ(CColorPopup::CellColor(12, 4), QColor(255, 255, 0));     // yellow
  EXPECT_EQ(CColorPopup::CellColor(12, 8), QColor(0, 255, 0));
  EXPECT_EQ(CColorPopup::CellColor(12, 12), QColor(0, 255, 255));
  EXPECT_EQ(CColorPopup::CellColor(12, 16), QColor(0, 0, 255));
  EXPECT_EQ(CColorPopup::CellColor(12, 20), QColor(255, 0, 255));
  EXPECT_EQ(CColorPopup::CellColor(12, 22), QColor(255, 0, 128));    // back towards red
  EXPECT_EQ(CColorPopup::CellColor(23, 0), QColor(72, 0, 0));          // dark
}

class ColorPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(300, 60);
    button_ = new CColorButton(&window_);
    button_->setGeometry(10, 10, 64, 24);
    window_.show();
    popup_ = new CColorPopup;
    popup_->SetCurrentColor(QColor(0, 255, 0));
    QObject::connect(popup_, &CColorPopup::Closed, [this](int result, QColor color) {
      results_.push_back(result);
      color_ = color;
    });
    popup_->Create(button_);
    guard_ = popup_;
  }
  void TearDown() override { delete guard_.data(); }

  QPoint Cell(int column, int row) const {
    return QPoint(2 + column * 12 + 6, 2 + (row < 0 ? 8 : 18 + row * 12 + 6));
  }
  QPoint More() const { return QPoint(32, popup_->height() - 12); }
  QPoint Default() const { return QPoint(93, popup_->height() - 12); }

  QWidget window_;
  CColorButton* button_ = nullptr;
  CColorPopup* popup_ = nullptr;
  QPointer<CColorPopup> guard_;
  std::vector<int> results_;
  QColor color_;
};

TEST_F(ColorPopupTest, SitsBelowItsButton) {
  EXPECT_EQ(popup_->pos(), button_->mapToGlobal(QPoint(0, 24)));
  EXPECT_EQ(popup_->size(), QSize(2 + 288 + 2, 2 + 326 + 2));  // with its border
}

TEST_F(ColorPopupTest, ClickOnACellChoosesItsColour) {
  QTest::mouseMove(popup_, Cell(12, 4));
  QTest::mouseClick(popup_, Qt::LeftButton, {}, Cell(12, 4));
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kColorChosen});
  EXPECT_EQ(color_, QColor(255, 255, 0));
  EXPECT_TRUE(guard_.isNull() || !guard_->isVisible());
}

TEST_F(ColorPopupTest, GreyRowCountsAsGrid) {
  QTest::mouseClick(popup_, Qt::LeftButton, {}, Cell(23, -1));
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kColorChosen});
  EXPECT_EQ(color_, QColor(0, 0, 0));
}

TEST_F(ColorPopupTest, ButtonsReportDefaultAndMore) {
  QTest::mouseClick(popup_, Qt::LeftButton, {}, Default());
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kDefault});
}

TEST_F(ColorPopupTest, MoreReleasedElsewhereCancels) {
  QTest::mousePress(popup_, Qt::LeftButton, {}, More());
  QTest::mouseRelease(popup_, Qt::LeftButton, {}, Cell(3, 3));
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kCancelled});
}

TEST_F(ColorPopupTest, MoreReportsMore) {
  QTest::mouseClick(popup_, Qt::LeftButton, {}, More());
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kMore});
}

TEST_F(ColorPopupTest, EscapeCancels) {
  QTest::keyClick(popup_, Qt::Key_Escape);
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kCancelled});
  EXPECT_FALSE(color_.isValid());
}

TEST_F(ColorPopupTest, ArrowKeysMoveFromTheCurrentColourAndEnterChooses) {
  // The current colour, vivid green, is cell (12, 8).
  QTest::keyClick(popup_, Qt::Key_Down);
  QTest::keyClick(popup_, Qt::Key_Right);
  QTest::keyClick(popup_, Qt::Key_Return);
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kColorChosen});
  EXPECT_EQ(color_, CColorPopup::CellColor(13, 9));
}

TEST_F(ColorPopupTest, ClosedIsReportedOnceEvenWhenDestroyed) {
  delete guard_.data();
  EXPECT_EQ(results_, std::vector<int>{CColorPopup::kCancelled});
}

TEST(ColorButton, TakesTheColourChosenInItsPopup) {
  QWidget window;
  auto* button = new CColorButton(&window);
  window.show();
  button->SetColor(QColor(1, 2, 3));
  QSignalSpy closed(button, &CColorButton::PopupClosed);
  button->ShowPopup();
  auto* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QTest::keyClick(popup, Qt::Key_Escape);
  ASSERT_EQ(closed.size(), 1);
  EXPECT_EQ(closed[0][0].toInt(), CColorPopup::kCancelled);
  EXPECT_EQ(button->GetColor(), QColor(1, 2, 3));

  button->ShowPopup();
  popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(2 + 12 * 12 + 6, 2 + 18 + 16 * 12 + 6));
  ASSERT_EQ(closed.size(), 2);
  EXPECT_EQ(closed[1][0].toInt(), CColorPopup::kColorChosen);
  EXPECT_EQ(button->GetColor(), QColor(0, 0, 255));
}

}  // namespace
