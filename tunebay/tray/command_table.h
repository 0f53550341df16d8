// The player's tray commands: the fixed table of 26 commands from which the
// menu shape and the click commands are chosen (settings store a row's
// index), and the other command ids of the menus.
#pragma once

#include <array>

namespace tunebay::tray {

// Command ids.
enum CommandId : int {
  kCmdSeparator = 0,
  kCmdMute = 102,
  kCmdVolumeUp = 103,
  kCmdVolumeDown = 104,
  kCmdClose = 105,
  kCmdSkipForwards = 106,
  kCmdSkipBackwards = 107,
  kCmdFindLyrics = 112,
  kCmdContinuous = 118,
  kCmdRandom = 119,
  kCmdVolumeControls = 120,
  kCmdStop = 32771,
  kCmdTrackList = 32772,
  kCmdPause = 32773,
  kCmdExit = 32776,
  kCmdDiscOptions = 32778,
  kCmdEject = 32780,
  kCmdAbout = 32784,
  kCmdTrack = 32791,  // picture of the track items
  kCmdAcquire = 32796,
  kCmdSubmit = 32797,
  kCmdFindOnWeb = 32798,
  kCmdLyricsMenu = 32804,  // picture of the lyrics sub-menu
  kCmdBrowse = 32806,
  kCmdPrevious = 32807,
  kCmdNext = 32808,
  kCmdOpen = 32816,
  kCmdExplore = 32817,
  // Play play-list entry k: kCmdFirstTrack + k, k in 0..99.
  kCmdFirstTrack = 31788,
  kCmdLastTrack = 31887,
  // Searches.
  kCmdLyricsTrack = 109,
  kCmdLyricsArtist = 110,
  kCmdLyricsDisc = 111,
  kCmdLyricsMore = 113,
  kCmdWebArtist = 114,
  kCmdWebDisc = 115,
  kCmdWebTrack = 116,
  kCmdWebMore = 117,
};

struct CommandRow {
  int id;
  bool picture;
  const char* menu_text;
  const char* list_name;  // as the Customize page lists it
  bool click_action;      // offered as a click or double-click command
};

inline constexpr int kCommandCount = 26;
extern const std::array<CommandRow, kCommandCount> kCommandTable;

// The row of an index, nullptr outside 0..25 (such as -1, "none").
const CommandRow* CommandAt(int index);
// Index of a command id in the table, -1 when it has no row.
int IndexOfCommand(int id);
// The command id run by a click setting, 0 for none.
int ClickCommandId(int index);

}  // namespace tunebay::tray
