// The tooltip text: a user's format with escapes ("\n", "\t") and codes
// ("%a" artist, "%d" track title, "%e" elapsed, ...) filled in from the disc
// in the drive and the play position. Codes whose value the state does not
// have give nothing.
#pragma once

#include <cstdint>
#include <string>

#include "tunebay/player_wnd.h"

namespace tunebay::tray {

// Everything a format can show. position is the TMSF position the text is
// for: the status position while playing, the paused position while paused,
// 0 otherwise.
struct TipSource {
  int state = kStateNotReady;
  uint32_t position = 0;
  const PlayerDisc* disc = nullptr;
  const int* order = nullptr;
  int order_count = 0;
  int next_order_position = -1;
};

// The engine's view of it for its current state.
TipSource TipSourceOf(const CPlayerWnd& engine);

// Texts longer than this are cut (a format can repeat codes without end).
inline constexpr size_t kMaxTipText = 1024;

// "Not ready", "Idle", "Playing", "Paused".
const char* StatusWord(int state);

std::string FormatTip(const std::string& format, const TipSource& source);

// The state's format setting and its default.
struct TipFormatSetting {
  const char* key;
  const char* fallback;
};
TipFormatSetting TipFormatFor(int state);

}  // namespace tunebay::tray
