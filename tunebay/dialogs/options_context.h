// What the Disc Options sheet and its pages work with: the engine (the disc
// in the drive), the catalogue's settings and disc records, and the way back
// to the player window, which answers the messages a page sends when it is
// applied by re-reading what the page changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tunebay {
class CPlayerWnd;
class CatalogueAccess;
}  // namespace tunebay

namespace tunebay::dialogs {

class Mixers;

// Messages of the pages to the player window.
inline constexpr uint32_t kMsgReloadVolume = 1072;    // re-open the mixer line
inline constexpr uint32_t kMsgReloadDisplay = 1073;   // display settings, dialog look
inline constexpr uint32_t kMsgReloadTitles = 1076;    // the disc's titles
inline constexpr uint32_t kMsgReloadSystem = 1092;    // the release setting
inline constexpr uint32_t kMsgReloadPlayPrefs = 1093; // the exit rules and preferences
inline constexpr uint32_t kMsgCheckUpgrade = 1091;    // posted with 1 by "Check Now..."

// The desktop's side of the System page: the audio-CD handler, the start
// entry and the default CD player. A missing hook leaves that box as it is.
struct ShellHooks {
  std::function<bool()> autoplay_enabled;
  std::function<void(bool on)> set_autoplay;
  std::function<bool()> runs_at_startup;
  std::function<void(bool on)> set_run_at_startup;
  // kind: 0 this player, 1 the desktop's CD player, 2 a custom command line.
  std::function<void(int kind, const std::string& command_line)> register_player;
};

struct OptionsContext {
  CPlayerWnd* engine = nullptr;
  CatalogueAccess* catalogue = nullptr;
  // Sends a message (with its parameter) to the player window.
  std::function<void(uint32_t message, int param)> send;
  // The tray re-reads its menu shape and click commands (after Customize).
  std::function<void()> reload_menu;
  ShellHooks shell;
  // The mixers the Volume control page lists (null: none).
  Mixers* mixers = nullptr;
  // The drive letters offered on the System page ("D:"); empty: the drive table's.
  std::function<std::vector<std::string>()> cd_drives;

  void Send(uint32_t message, int param = 0) const {
    if (send) send(message, param);
  }
};

}  // namespace tunebay::dialogs
