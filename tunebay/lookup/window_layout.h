// Where the modeless connection window was last closed, kept per user under
// HKEY_CURRENT_USER Software\Vantrel\Tunebay\Layout ("ConnMinimized",
// "ConnLeft", "ConnTop").
#pragma once

#include <QPoint>

#include <optional>

namespace tunebay {

struct ConnectionWindowLayout {
  bool minimized = false;
  std::optional<QPoint> position;  // none until a position was stored
};

ConnectionWindowLayout LoadConnectionWindowLayout();
// A minimized window keeps the position stored before.
void SaveConnectionWindowLayout(bool minimized, QPoint position);

}  // namespace tunebay
