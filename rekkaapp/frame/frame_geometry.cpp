/*
 * Computes window rectangles from the screen's available area, with no state of its own.
 */
#include "rekkaapp/frame/frame_geometry.h"

#include <algorithm>

namespace rekkaapp {

QRect FirstFrameRect(const QRect& available) {
  // An area of 1000 by 600 gives min(900, 900) by min(640, 540), so 900 by 540.
  const int width = std::min(kFirstFrameWidth, available.width() * 9 / 10);
  const int height = std::min(kFirstFrameHeight, available.height() * 9 / 10);
  QRect rect(0, 0, width, height);
  rect.moveCenter(available.center());
  return rect;
}

QRect FitFrameRect(const QRect& rect, const QRect& available) {
  // Without a usable area there is nothing to fit to.
  if (available.isEmpty()) return rect;
  QRect fitted(rect.topLeft(), rect.size().boundedTo(available.size()));
  // QRect's right() is left + width - 1, hence the + 1. The size was bounded first, so the lower
  // limit cannot exceed the upper one.
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
  return fitted;
}

}  // namespace rekkaapp
