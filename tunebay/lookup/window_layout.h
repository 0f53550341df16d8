// Where the modeless connection window was last closed, kept per user under
// HKEY_CURRENT_USER Software\Vantrel\Tunebay\Layout ("ConnMinimized",
// "ConnLeft", "ConnTop").
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace tunebay {

struct ConnectionWindowLayout {
  bool minimized = false;
  std::optional<QPoint> position;  // none until a position was stored
};

ConnectionWindowLayout LoadConnectionWindowLayout();
// A minimized window keeps the position stored before. position: the
// window's client area, which the window system keeps where it is put.
void SaveConnectionWindowLayout(bool minimized, QPoint position);

// A restored window's place moved just far enough to lie whole on the
// available area of a screen: the one it overlaps most, else the primary.
QRect OnAvailableScreen(const QRect& wanted);

}  // namespace tunebay
