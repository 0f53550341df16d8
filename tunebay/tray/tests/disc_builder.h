// A disc table with titles made by hand, for the formatter and the menu.
#pragma once

#include <string>
#include <vector>

#include "platform/cdaudio/position.h"
#include "tunebay/player_wnd.h"

namespace tunebay::tray::testing {

// Tracks of the given lengths in seconds, titled "Track 01" and so on.
inline PlayerDisc MakeDisc(const std::vector<int>& seconds, std::string artist = "Artist",
                           std::string title = "Title") {
  PlayerDisc disc;
  int frame = vantrel::cdaudio::kLeadInFrames;
  for (size_t i = 0; i < seconds.size(); ++i) {
    disc.table.frame_offsets[i] = frame;
    disc.table.audio[i] = true;
    frame += seconds[i] * vantrel::cdaudio::kFramesPerSecond;
    disc.track_titles[i] = "Track " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
  }
  disc.table.track_count = static_cast<int>(seconds.size());
  disc.table.frame_offsets[seconds.size()] = frame;
  disc.artist = std::move(artist);
  disc.title = std::move(title);
  return disc;
}

inline constexpr uint32_t Tmsf(int t, int m, int s, int f = 0) { return vantrel::cdaudio::PackTmsf(t, m, s, f); }

}  // namespace tunebay::tray::testing
