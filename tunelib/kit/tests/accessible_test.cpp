// What assistive technology is told about the kit's custom controls, read
// through Qt's accessibility interfaces as a screen reader's bridge reads
// them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "stand_in_desktop.h"
#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/controls/color_button.h"
#include "tunelib/kit/controls/color_name.h"
#include "tunelib/kit/controls/color_popup.h"
#include "tunelib/kit/controls/picture_static.h"
#include "tunelib/kit/links/hyper_link.h"

namespace {

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Runs the event loop (deleting what asked to be) until done() or five
// seconds passed.
template <class Done>
bool WaitFor(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

void Press(QAccessibleInterface* iface) {
  ASSERT_NE(iface->actionInterface(), nullptr);
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

TEST(HyperLinkAccessible, IsALinkNamedByItsTextWhosePressOpensItsAddress) {
  StandInDesktop desktop;
  const QString record = desktop.Path("opened.args");
  desktop.Recorder("xdg-open", record, 0);
  QWidget window;
  auto* link = new CHyperLink("Home page", "https://example.org/", &window);
  window.show();

  QAccessibleInterface* iface = Of(link);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Link);
  EXPECT_EQ(iface->text(QAccessible::Name), "Home page");
  EXPECT_EQ(iface->text(QAccessible::Description), "https://example.org/");
  EXPECT_TRUE(iface->state().focusable);
  EXPECT_FALSE(iface->state().traversed);

  Press(iface);
  // It opens once the caller has its answer.
  EXPECT_TRUE(StandInDesktop::Recorded(record, false).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return !StandInDesktop::Recorded(record, false).isEmpty(); }));
  EXPECT_EQ(StandInDesktop::Recorded(record), QStringList{"https://example.org/"});
  EXPECT_TRUE(iface->state().traversed);  // a visited link
}

class ColorPopupAccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    popup_ = new CColorPopup;
    popup_->SetCurrentColor(QColor(0, 255, 0));
    QObject::connect(popup_, &CColorPopup::Closed, [this](int result, QColor color) {
      results_.push_back(result);
      color_ = color;
    });
    popup_->Create(nullptr);
    guard_ = popup_;
    iface_ = Of(popup_);
    ASSERT_NE(iface_, nullptr);
  }
  void TearDown() override { delete guard_.data(); }

  CColorPopup* popup_ = nullptr;
  QPointer<CColorPopup> guard_;
  QAccessibleInterface* iface_ = nullptr;
  std::vector<int> results_;
  QColor color_;
};

TEST_F(ColorPopupAccessibleTest, CellsAreButtonsNamedByColourThenMoreAndDefault) {
  EXPECT_EQ(iface_->role(), QAccessible::Dialog);
  EXPECT_EQ(iface_->text(QAccessible::Name), "Colors");
  ASSERT_EQ(iface_->childCount(), 24 * 25 + 2);
  struct Case {
    int index;
    QString name;
  } cases[] = {
      {0, "White (255, 255, 255)"},
      {23, "Black (0, 0, 0)"},
      {24 + 12, "Red (255, 0, 0)"},                     // grid row 0, the first vivid column
      {24 + 4 * 24 + 12, "Yellow (255, 255, 0)"},
      {24 + 16 * 24 + 12, "Blue (0, 0, 255)"},
      {24 * 25, "More..."},
      {24 * 25 + 1, "Default"},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* cell = iface_->child(c.index);
    ASSERT_NE(cell, nullptr) << c.index;
    EXPECT_EQ(cell->role(), QAccessible::Button) << c.index;
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), c.name.toStdString()) << c.index;
    EXPECT_EQ(iface_->indexOfChild(cell), c.index);
    EXPECT_EQ(cell->parent(), iface_);
    // Where a pointer at the cell's centre would find it.
    EXPECT_EQ(iface_->childAt(cell->rect().center().x(), cell->rect().center().y()), cell) << c.index;
  }
  EXPECT_EQ(iface_->child(24 * 25 + 2), nullptr);
}

TEST_F(ColorPopupAccessibleTest, TheCurrentColourIsCheckedAndTheHoveredCellHasTheFocus) {
  const int green = 24 + 8 * 24 + 12;  // vivid green, the current colour
  EXPECT_TRUE(iface_->child(green)->state().checked);
  EXPECT_FALSE(iface_->child(green + 1)->state().checked);
  ASSERT_TRUE(popup_->hasFocus());
  EXPECT_EQ(iface_->focusChild(), iface_->child(green));
  QTest::keyClick(popup_, Qt::Key_Right);
  EXPECT_EQ(iface_->focusChild(), iface_->child(green + 1));
  EXPECT_TRUE(iface_->child(green + 1)->state().focused);
  EXPECT_FALSE(iface_->child(green)->state().focused);
}

TEST_F(ColorPopupAccessibleTest, PressOnACellChoosesItsColourAndOnTheButtonsReportsThem) {
  Press(iface_->child(24 + 4 * 24 + 12));
  EXPECT_TRUE(results_.empty());  // after the caller has its answer
  ASSERT_TRUE(WaitFor([&] { return results_.size() == 1; }));
  EXPECT_EQ(results_[0], CColorPopup::kColorChosen);
  EXPECT_EQ(color_, QColor(255, 255, 0));
}

TEST(ColorPopupAccessible, MoreAndDefaultReportTheirResults) {
  for (auto [index, result] : {std::pair{24 * 25, CColorPopup::kMore}, {24 * 25 + 1, CColorPopup::kDefault}}) {
    auto* popup = new CColorPopup;  // deletes itself when it closes
    QPointer<CColorPopup> guard(popup);
    QSignalSpy closed(popup, &CColorPopup::Closed);
    popup->Create(nullptr);
    Press(Of(popup)->child(index));
    ASSERT_TRUE(WaitFor([&] { return closed.size() == 1; }));
    EXPECT_EQ(closed[0][0].toInt(), result);
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));  // and the children's interfaces went with it
  }
}

TEST(ColorName, NamesHueAndShadeAndGivesTheValues) {
  struct Case {
    QColor color;
    const char* name;
  } cases[] = {
      {QColor(255, 128, 0), "Orange (255, 128, 0)"},
      {QColor(128, 0, 0), "Dark red (128, 0, 0)"},
      {QColor(240, 220, 220), "Pale red (240, 220, 220)"},
      {QColor(0, 255, 255), "Cyan (0, 255, 255)"},
      {QColor(128, 128, 128), "Grey (128, 128, 128)"},
      {QColor(200, 200, 196), "Light grey (200, 200, 196)"},
      {QColor(200, 200, 170), "Light yellow (200, 200, 170)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorName(c.color).toStdString(), c.name);
}

TEST(ControlsAccessible, PaintedControlsHaveRolesAndNames) {
  QWidget window;
  auto* button = new CColorButton(&window);
  button->SetColor(QColor(255, 0, 0));
  auto* picture = new CPictureStatic(&window);
  auto* animation = new CAnimStatic(&window);
  window.show();

  EXPECT_EQ(Of(button)->role(), QAccessible::Button);
  EXPECT_EQ(Of(button)->text(QAccessible::Description), "Red (255, 0, 0)");
  button->SetColor(QColor(0, 0, 255));
  EXPECT_EQ(Of(button)->text(QAccessible::Description), "Blue (0, 0, 255)");

  EXPECT_EQ(Of(picture)->role(), QAccessible::Graphic);
  EXPECT_EQ(Of(picture)->text(QAccessible::Name), "Picture");
  EXPECT_EQ(Of(picture)->text(QAccessible::Description), "(no image)");
  picture->SetBitmap(QImage(30, 20, QImage::Format_RGB32));
  EXPECT_EQ(Of(picture)->text(QAccessible::Description), "30 \u00d7 20 pixels");
  picture->setAccessibleName("Cover");
  EXPECT_EQ(Of(picture)->text(QAccessible::Name), "Cover");

  EXPECT_EQ(Of(animation)->role(), QAccessible::Animation);
  EXPECT_EQ(Of(animation)->text(QAccessible::Name), "Animation");
}

}  // namespace
