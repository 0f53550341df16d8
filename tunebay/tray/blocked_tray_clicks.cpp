#include "tunebay/tray/blocked_tray_clicks.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tunebay::tray {

namespace {

// The buttons reach Qt as events of the X Input extension (version 2); its
// header is not needed for the few leading fields read here, laid out as
// the protocol has them: a generic event whose event type 4 is a press and
// 5 a release.
struct InputButtonEvent {
  uint8_t response_type;
  uint8_t extension;
  uint16_t sequence;
  uint32_t length;
  uint16_t event_type;
  uint16_t device;
  uint32_t time;
  uint32_t detail;
  uint32_t root;
  uint32_t event;
};
constexpr uint16_t kInputButtonPress = 4;
constexpr uint16_t kInputButtonRelease = 5;

// The extension's opcode on the program's X connection, 0 without it.
int InputOpcode() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return 0;
  static const char kName[] = "XInputExtension";
  xcb_query_extension_reply_t* reply =
      xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
  const int opcode = reply && reply->present ? reply->major_opcode : 0;
  std::free(reply);
  return opcode;
}

}  // namespace

BlockedTrayClicks::BlockedTrayClicks(std::function<uintptr_t()> window, std::function<bool()> blocked,
                                     std::function<void(const BlockedPress&)> pressed)
    : window_(std::move(window)), blocked_(std::move(blocked)), pressed_(std::move(pressed)) {}

bool BlockedTrayClicks::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t kind = event->response_type & 0x7F;
  bool press = false;
  BlockedPress pressed;
  uint32_t target = 0;
  if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
    const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
    press = kind == XCB_BUTTON_PRESS;
    pressed = BlockedPress{button->detail, button->time};
    target = button->event;
  } else if (kind == XCB_GE_GENERIC) {
    InputButtonEvent button;
    std::memcpy(&button, message, sizeof button);
    if (button.event_type != kInputButtonPress && button.event_type != kInputButtonRelease) return false;
    if (input_opcode_ < 0) input_opcode_ = InputOpcode();
    if (button.extension != input_opcode_) return false;
    press = button.event_type == kInputButtonPress;
    pressed = BlockedPress{static_cast<int>(button.detail), button.time};
    target = button.event;
  } else {
    return false;
  }
  const uintptr_t window = window_();
  if (window == 0 || target != window || !blocked_()) return false;
  // Qt would drop both; the press is the click, as for an unblocked icon.
  // The extension reports a press once for the pointer and once for the
  // device behind it: the same time and button are one press.
  if (!press || pressed.button < 1 || pressed.button > 3) return true;
  if (last_ && last_->button == pressed.button && last_->time_ms == pressed.time_ms) return true;
  last_ = pressed;
  pressed_(pressed);
  return true;
}

}  // namespace tunebay::tray
