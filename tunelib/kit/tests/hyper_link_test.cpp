// The link control with a stand-in opener: when it opens, what colour it
// shows, and what a failed open does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "stand_in_desktop.h"
#include "tunelib/kit/links/hyper_link.h"

namespace {

class HyperLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.Recorder("xdg-open", record_, 0);
    window_.resize(300, 100);
    link_ = new CHyperLink("Home page", "https://example.org/", &window_);
    link_->move(10, 10);
    window_.show();
    QApplication::setActiveWindow(&window_);
  }
  // How many opens the opener recorded; waits (the opener runs on its own)
  // until there are at least `expected`.
  int Opened(int expected = 0) const {
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    while ((count = static_cast<int>(StandInDesktop::Recorded(record_, false).size())) < expected &&
           clock.elapsed() < 5000) {
      QTest::qWait(10);
    }
    return count;
  }

  StandInDesktop desktop_;
  // Declared after desktop_ because its initialiser calls desktop_.Path.
  QString record_ = desktop_.Path("opened.args");
  QWidget window_;
  CHyperLink* link_ = nullptr;
};

TEST_F(HyperLinkTest, OpensOnButtonUpByDefaultAndOnButtonDownWithFlag8) {
  QTest::mousePress(link_, Qt::LeftButton);
  EXPECT_EQ(Opened(), 0);
  QTest::mouseRelease(link_, Qt::LeftButton);
  EXPECT_EQ(Opened(1), 1);
  EXPECT_TRUE(link_->GetVisited());

  ASSERT_TRUE(link_->ModifyFlags(0, CHyperLink::kOpenOnButtonDown));
  QTest::mousePress(link_, Qt::LeftButton);
  EXPECT_EQ(Opened(2), 2);
  QTest::mouseRelease(link_, Qt::LeftButton);
  EXPECT_EQ(Opened(), 2);  // button up does nothing more

  EXPECT_EQ(StandInDesktop::Recorded(record_, false).value(0), "https://example.org/");
}

TEST_F(HyperLinkTest, SpaceAndBothEnterKeysOpenOtherKeysDoNot) {
  link_->setFocus();
  int opened = 0;
  for (auto [key, opens] : {std::pair{Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true},
                            {Qt::Key_A, false}, {Qt::Key_Tab, false}}) {
    QTest::keyClick(link_, key);
    opened += opens ? 1 : 0;
    EXPECT_EQ(Opened(opened), opened) << key;
  }
}

TEST(HyperLink, EnterOnTheLinkDoesNotPressTheDialogsDefaultButton) {
  StandInDesktop desktop;
  desktop.Recorder("xdg-open", desktop.Path("opened.args"), 0);
  QDialog dialog;
  auto* link = new CHyperLink("Home page", "https://example.org/", &dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.show();
  link->setFocus();
  QTest::keyClick(link, Qt::Key_Return);
  EXPECT_EQ(accepted.size(), 0);
  // The opener runs on its own; wait for it.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return StandInDesktop::Recorded(desktop.Path("opened.args"), false).size() == 1; }, 5000));
}

TEST_F(HyperLinkTest, TakesTheFocusOnClickOnlyWithFlag16) {
  auto* other = new QWidget(&window_);
  other->setFocusPolicy(Qt::StrongFocus);
  other->show();
  ASSERT_TRUE(link_->ModifyFlags(CHyperLink::kFocusOnClick, CHyperLink::kOpenOnButtonDown));
  other->setFocus();
  QTest::mouseClick(link_, Qt::LeftButton);
  EXPECT_TRUE(other->hasFocus());
  ASSERT_TRUE(link_->ModifyFlags(0, CHyperLink::kFocusOnClick));
  QTest::mouseClick(link_, Qt::LeftButton);
  EXPECT_TRUE(link_->hasFocus());
  EXPECT_TRUE(link_->IsActive());
}

TEST_F(HyperLinkTest, OnADarkBackgroundThePalettesLinkColoursAreUsed) {
  link_->clearFocus();
  QPalette dark = link_->palette();
  dark.setColor(link_->backgroundRole(), QColor(45, 45, 45));
  dark.setColor(QPalette::Link, QColor(140, 180, 255));
  dark.setColor(QPalette::LinkVisited, QColor(200, 160, 255));
  link_->setPalette(dark);
  EXPECT_EQ(link_->TextColor(), QColor(140, 180, 255));
  link_->SetVisited(true);
  EXPECT_EQ(link_->TextColor(), QColor(200, 160, 255));
}

TEST_F(HyperLinkTest, ModifyFlagsRefusesTheSameBitInBothSets) {
  // 21 is 16 + 4 + 1: bit 16 (focus on click) is on by default and bit 8 (open on button down) is
  // off.
  EXPECT_EQ(link_->GetFlags(), 21u);
  EXPECT_FALSE(link_->ModifyFlags(CHyperLink::kUnderline | CHyperLink::kHover, CHyperLink::kHover));
  EXPECT_EQ(link_->GetFlags(), 21u);
  EXPECT_TRUE(link_->font().underline());
  // Clearing kUnderline (1) and setting kHover (2) turns 21 into 21 - 1 + 2 = 22.
  EXPECT_TRUE(link_->ModifyFlags(CHyperLink::kUnderline, CHyperLink::kHover));
  EXPECT_EQ(link_->GetFlags(), 22u);
  EXPECT_FALSE(link_->font().underline());
}

// The colours are the palette's, so that a dark desktop gets its own light
// link colour rather than pure blue on dark grey.
TEST_F(HyperLinkTest, ColourFollowsHoverFocusAndVisitedInThePalettesColours) {
  QPalette dark(QColor(53, 53, 53));
  dark.setColor(QPalette::Link, QColor(120, 180, 255));
  dark.setColor(QPalette::LinkVisited, QColor(200, 150, 255));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  window_.setPalette(dark);
  link_->clearFocus();  // the window gave it the focus when it was shown
  EXPECT_EQ(link_->TextColor(), dark.color(QPalette::Link));
  const QImage shot = link_->grab().toImage();
  int in_link_colour = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) in_link_colour += QColor(shot.pixel(x, y)) == dark.color(QPalette::Link);
  }
  EXPECT_GT(in_link_colour, 10) << "the text is drawn in the palette's link colour";
  QTest::mouseMove(link_, QPoint(3, 3));
  EXPECT_TRUE(link_->IsHovering());
  EXPECT_EQ(link_->TextColor(), dark.color(QPalette::Link));  // no hover flag yet
  link_->ModifyFlags(0, CHyperLink::kHover);
  EXPECT_EQ(link_->TextColor(), dark.color(QPalette::Highlight));
  QEvent leave(QEvent::Leave);  // what the window system sends when the mouse goes
  QApplication::sendEvent(link_, &leave);
  EXPECT_FALSE(link_->IsHovering());
  link_->setFocus();
  EXPECT_EQ(link_->TextColor(), dark.color(QPalette::Highlight));
  link_->ModifyFlags(0, CHyperLink::kNoActiveColor);
  link_->SetVisited(true);
  EXPECT_EQ(link_->TextColor(), dark.color(QPalette::LinkVisited));
  link_->clearFocus();
  EXPECT_FALSE(link_->IsActive());
  // Colours the program sets stay its own where they can be read.
  const CHyperLink::Colors before = CHyperLink::GetColors();
  CHyperLink::SetLinkColors(QColor(1, 2, 3), QColor(), QColor(250, 250, 120));
  EXPECT_EQ(link_->TextColor(), QColor(250, 250, 120));
  CHyperLink::SetColors(before);
}

TEST_F(HyperLinkTest, FailedOpenExplainsTheCodeAndStaysUnvisited) {
  desktop_.Recorder("xdg-open", record_, 3);  // no program for the address
  QString shown;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  answer.start(20);
  link_->OpenAddress();
  // The opener's failure comes when it ends; the window is not held meanwhile.
  for (int waited = 0; shown.isEmpty() && waited < 5000; waited += 10) QTest::qWait(10);
  EXPECT_EQ(shown, "Can't open link:\n\nThere is no application associated\nwith the given filename extension.");
  EXPECT_FALSE(link_->GetVisited());
}

TEST(HyperLink, TakesItsAddressFromTheTextAndShowsItAsTooltip) {
  QWidget window;
  // Declared after its parent so that it is destroyed first and leaves the window's child list;
  // the window would otherwise delete a stack object.
  CHyperLink link(&window);
  link.setText("https://example.org/text");
  window.show();  // attaches
  EXPECT_EQ(link.GetAddress(), "https://example.org/text");
  EXPECT_EQ(link.toolTip(), "https://example.org/text");
  link.SetAddress("https://example.org/other");
  EXPECT_EQ(link.toolTip(), "https://example.org/other");
  EXPECT_EQ(link.size(), link.sizeHint());  // fitted to its text
}

}  // namespace
