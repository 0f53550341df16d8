// Where the main window goes on the screen it opens on: the first start
// takes the usual size where it fits, a saved rectangle is kept as it was
// unless it would not fit (a smaller screen, a larger scale since).
#pragma once

#include <QRect>

namespace rekkaapp {

// The window's size at the first start, where it fits.
inline constexpr int kFirstFrameWidth = 900;
inline constexpr int kFirstFrameHeight = 640;

// The first window: the usual size, or nine tenths of the available area
// where that is smaller, centred in it.
QRect FirstFrameRect(const QRect& available);

// rect made to fit the available area: no larger than it, moved inside it.
QRect FitFrameRect(const QRect& rect, const QRect& available);

}  // namespace rekkaapp
