// Where a tip window goes: beside a point (the cursor over the icon) or
// against the edge of the panel that holds the tray, and always on screen.
#pragma once

#include <QRect>

namespace tunebay::tray {

// Behaviour flags of a tip.
inline constexpr int kTipHideAfterTimeout = 1;  // hide 8 seconds after showing
inline constexpr int kTipHideOnClick = 2;       // hide on a mouse button inside the tip
inline constexpr int kTipHideOnLeave = 4;       // hide when the cursor leaves the anchor
inline constexpr int kTipTopAtY = 0x1000;       // top edge exactly at y
inline constexpr int kTipBottomAtY = 0x2000;    // bottom edge at y

// The tip's rectangle for the point (x, y) on a screen: left at x; unless
// kTipTopAtY, above y when kTipBottomAtY is set or the tip would reach the
// bottom, else 16 pixels below it (clear of the cursor); then moved onto the
// screen, 2 pixels inside its right edge.
QRect PlaceTip(int x, int y, QSize size, const QRect& screen, int flags);

// The panel that holds the tray: the band of the screen that the available
// area leaves out, else the screen's width at the icon's height; a bottom
// panel when nothing is known.
QRect PanelRect(const QRect& screen, const QRect& available, const QRect& icon);

// Point and flags of a pop-up tip against the panel: at its right end, just
// above a panel at the bottom or just below one at the top.
struct TipAnchor {
  int x = 0;
  int y = 0;
  int flags = 0;
};
TipAnchor PopupAnchor(const QRect& screen, const QRect& panel);

}  // namespace tunebay::tray
