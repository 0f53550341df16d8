// Tip placement at every edge of the screen, and the pop-up tip's anchor
// against a panel at the top or the bottom.
#include <gtest/gtest.h>

#include "tunebay/tray/tip_placement.h"

namespace tunebay::tray {
namespace {

const QRect kScreen(0, 0, 1024, 768);
const QSize kTip(120, 30);

TEST(TipPlacement, KeepsTheTipOnScreenAtEveryEdge) {
  struct Case {
    const char* name;
    QPoint at;
    int flags;
    QRect want;
  } cases[] = {
      {"middle: below the cursor", {500, 300}, 0, {500, 316, 120, 30}},
      {"top edge exactly", {500, 300}, kTipTopAtY, {500, 300, 120, 30}},
      {"bottom edge at y", {500, 300}, kTipBottomAtY, {500, 270, 120, 30}},
      {"bottom of the screen: above", {500, 750}, 0, {500, 720, 120, 30}},
      {"right edge: 2 pixels inside", {1000, 300}, 0, {902, 316, 120, 30}},
      {"left edge", {-50, 300}, 0, {0, 316, 120, 30}},
      {"top edge", {500, 10}, kTipBottomAtY, {500, 0, 120, 30}},
      {"below the bottom with top at y", {500, 760}, kTipTopAtY, {500, 738, 120, 30}},
      {"bottom right corner", {1024, 768}, 0, {902, 738, 120, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceTip(c.at.x(), c.at.y(), kTip, kScreen, c.flags), c.want) << c.name;
  }
  // A second screen to the right keeps its own edges.
  EXPECT_EQ(PlaceTip(2040, 300, kTip, QRect(1024, 0, 1024, 768), 0), QRect(1926, 316, 120, 30));
  // A tip wider than the screen starts at its left edge.
  EXPECT_EQ(PlaceTip(500, 300, QSize(2000, 30), kScreen, 0).left(), 0);
}

TEST(TipPlacement, PopupTipsSitAgainstThePanelAtItsRightEnd) {
  // A panel at the top (the available area starts below it): the tip's top
  // edge at the panel's bottom.
  const QRect top_panel = PanelRect(kScreen, QRect(0, 40, 1024, 728), QRect());
  EXPECT_EQ(top_panel, QRect(0, 0, 1024, 40));
  const TipAnchor below = PopupAnchor(kScreen, top_panel);
  EXPECT_EQ(below.flags, kTipTopAtY | kTipHideOnClick | kTipHideAfterTimeout);
  EXPECT_EQ(PlaceTip(below.x, below.y, kTip, kScreen, below.flags), QRect(902, 40, 120, 30));
  // A panel at the bottom: the tip's bottom edge at the panel's top.
  const QRect bottom_panel = PanelRect(kScreen, QRect(0, 0, 1024, 736), QRect());
  const TipAnchor above = PopupAnchor(kScreen, bottom_panel);
  EXPECT_EQ(above.flags, kTipBottomAtY | kTipHideOnClick | kTipHideAfterTimeout);
  EXPECT_EQ(PlaceTip(above.x, above.y, kTip, kScreen, above.flags), QRect(902, 706, 120, 30));
  // No work area known (no window manager): the icon's band is the panel.
  EXPECT_EQ(PanelRect(kScreen, kScreen, QRect(1001, 1, 22, 38)), QRect(0, 1, 1024, 38));
  // Nothing known at all: a panel along the bottom.
  const TipAnchor fallback = PopupAnchor(kScreen, PanelRect(kScreen, kScreen, QRect()));
  EXPECT_EQ(PlaceTip(fallback.x, fallback.y, kTip, kScreen, fallback.flags), QRect(902, 738, 120, 30));
}

}  // namespace
}  // namespace tunebay::tray
