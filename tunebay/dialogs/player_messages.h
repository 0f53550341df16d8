// The player window's answers to the messages of the options pages: what it
// re-reads after each page was applied.
#pragma once

#include <cstdint>
#include <functional>

namespace tunebay {
class CPlayerWnd;
}

namespace tunebay::dialogs {

struct PlayerMessageTargets {
  CPlayerWnd* engine = nullptr;
  std::function<void()> reload_display;  // 1073: the tray's settings and the dialogs' look
  std::function<void()> reload_volume;   // 1072: the mixer line
  std::function<void()> check_upgrade;   // 1091 with 1: check now
};

// Delivers one message; unknown messages are ignored.
void DeliverPlayerMessage(const PlayerMessageTargets& targets, uint32_t message, int param);

}  // namespace tunebay::dialogs
