/*
 * Plain rectangle arithmetic, with no window touched. A pop-up tip goes through all three steps:
 * the panel's band is worked out first, then an anchor point with flags, then the final rectangle,
 * while a hover tip needs only the last.
 */
#include "tunebay/tray/tip_placement.h"

namespace tunebay::tray {

QRect PlaceTip(int x, int y, QSize size, const QRect& screen, int flags) {
  const int width = size.width();
  const int height = size.height();
  const int screen_right = screen.x() + screen.width();
  const int screen_bottom = screen.y() + screen.height();
  int left = x;
  int top = y;
  if (!(flags & kTipTopAtY)) {
    // On a screen 1080 high, a 40-high tip for y 1070 would end at 1110, so it goes to 1030; for y
    // 500 it goes to 516.
    top = (flags & kTipBottomAtY) || y + height >= screen_bottom ? y - height : y + 16;
  }
  if (left + width + 2 >= screen_right) left = screen_right - 2 - width;
  if (left < screen.x()) left = screen.x();
  if (top + height > screen_bottom) top = screen_bottom - height;
  if (top < screen.y()) top = screen.y();
  return QRect(left, top, width, height);
}

QRect PanelRect(const QRect& screen, const QRect& available, const QRect& icon) {
  if (available.isValid() && available != screen) {
    if (available.top() > screen.top()) {
      return QRect(screen.left(), screen.top(), screen.width(), available.top() - screen.top());
    }
    if (available.bottom() < screen.bottom()) {
      // QRect::bottom() is the last row inside: with rows to 1079 and available rows to 1039, the
      // band starts at 1040 and is 40 high.
      return QRect(screen.left(), available.bottom() + 1, screen.width(), screen.bottom() - available.bottom());
    }
  }
  if (icon.isValid() && !icon.isEmpty()) return QRect(screen.left(), icon.top(), screen.width(), icon.height());
  return QRect(screen.left(), screen.bottom() + 1, screen.width(), 0);
}

TipAnchor PopupAnchor(const QRect& screen, const QRect& panel) {
  const int right = panel.x() + panel.width();
  // A panel in the lower half counts as a bottom panel.
  if (panel.center().y() > screen.center().y()) {
    return {right, panel.top(), kTipBottomAtY | kTipHideOnClick | kTipHideAfterTimeout};
  }
  return {right, panel.y() + panel.height(), kTipTopAtY | kTipHideOnClick | kTipHideAfterTimeout};
}

}  // namespace tunebay::tray
