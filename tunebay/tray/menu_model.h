// The tray menu as data: built afresh from the player's state each time the
// menu opens (items that make no sense are left out, texts change with the
// state), with the enabled and checked state of every command as it is at
// that moment. The Qt menu (tray_menu.h) is drawn from it; a StatusNotifier
// host gets the same items, texts, checks and pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tunebay/player_wnd.h"

namespace tunebay::tray {

// What the menu depends on.
struct MenuContext {
  int state = kStateNotReady;
  bool has_data_track = false;
  bool dialog_open = false;
  bool lookup_open = false;  // the open dialog is a lookup, which Exit cancels
  bool mixer_ready = false;
  bool muted = false;
  bool continuous = false;  // "ContinuousPlay" in force
  bool random = false;      // "RandomPlay" in force
  int skip_time = 15;
  int popup_tracks = 12;
  bool italic_titles = true;
  bool show_defaults = true;
  int click_id = 0;  // command ids of the click commands, 0 none
  int double_click_id = 0;
  const PlayerDisc* disc = nullptr;
  const int* play_list = nullptr;
  int play_list_count = 0;
  uint32_t last_position = 0;
  uint32_t paused_position = 0;
  std::string search_engine;  // name shown in "F&ind on %s"
};

struct MenuItem {
  enum class Kind { kCommand, kSeparator, kSubmenu };
  Kind kind = Kind::kCommand;
  int id = 0;
  // The text in pieces drawn alternately in the normal font and the title
  // font (italic), the first in the normal one. "&" marks a mnemonic
  // ("&&" an ampersand); a tab starts the right-aligned column.
  std::vector<std::string> pieces;
  int picture = 0;  // command id whose picture the item shows, 0 none
  bool enabled = true;
  bool checked = false;
  bool is_default = false;  // drawn in bold: the click or double-click command
  std::vector<MenuItem> children;

  std::string Text() const;  // the pieces joined
};

// Track items come at most this many (their command ids are 31788..31887).
inline constexpr int kMaxTrackItems = 100;

std::vector<MenuItem> BuildMenu(const std::vector<int>& shape, const MenuContext& context);

struct CommandState {
  bool enabled = true;
  bool checked = false;
};
// Whether a command can run now and whether it carries a check mark.
CommandState StateOfCommand(int id, const MenuContext& context);

// "&" doubled, so that a title shows its ampersands.
std::string EscapeMnemonics(const std::string& text);

}  // namespace tunebay::tray
