#include "tunebay/tray/blocked_tray_clicks.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace tunebay::tray {

BlockedTrayClicks::BlockedTrayClicks(std::function<uintptr_t()> window, std::function<bool()> blocked,
                                     std::function<void(const BlockedPress&)> pressed)
    : window_(std::move(window)), blocked_(std::move(blocked)), pressed_(std::move(pressed)) {}

bool BlockedTrayClicks::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t kind = event->response_type & 0x7F;
  if (kind != XCB_BUTTON_PRESS && kind != XCB_BUTTON_RELEASE) return false;
  const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
  const uintptr_t window = window_();
  if (window == 0 || button->event != window || !blocked_()) return false;
  // Qt would drop both; the press is the click, as for an unblocked icon.
  if (kind == XCB_BUTTON_PRESS && button->detail >= 1 && button->detail <= 3) {
    pressed_(BlockedPress{button->detail, button->time});
  }
  return true;
}

}  // namespace tunebay::tray
