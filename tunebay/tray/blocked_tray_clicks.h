// While a dialog holds the application modal, Qt drops the mouse buttons
// meant for every other window, the tray's XEmbed icon among them: the icon
// would neither open its menu nor run its click commands. This filter takes
// the presses on that window from the X connection before Qt drops them
// and hands them to the tray. Outside a modal it lets everything pass.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>

namespace tunebay::tray {

struct BlockedPress {
  int button = 0;  // 1 left, 2 middle, 3 right
  uint32_t time_ms = 0;  // the X server's time of the press
};

class BlockedTrayClicks : public QAbstractNativeEventFilter {
 public:
  // window: the tray icon's native window now (0: none); blocked: whether a
  // modal holds it; pressed: runs for each press taken.
  BlockedTrayClicks(std::function<uintptr_t()> window, std::function<bool()> blocked,
                    std::function<void(const BlockedPress&)> pressed);

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::function<uintptr_t()> window_;
  std::function<bool()> blocked_;
  std::function<void(const BlockedPress&)> pressed_;
  int input_opcode_ = -1;  // not asked yet
  std::optional<BlockedPress> last_;
};

}  // namespace tunebay::tray
