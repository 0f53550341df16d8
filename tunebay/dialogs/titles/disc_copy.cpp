#include "tunebay/dialogs/titles/disc_copy.h"

#include <cstdio>

#include "tunebay/player_wnd.h"

namespace tunebay::dialogs {

DiscCopy CopyDisc(const CPlayerWnd& engine) {
  const PlayerDisc& disc = engine.disc();
  DiscCopy copy;
  copy.table = disc.table;
  copy.artist = disc.artist;
  copy.title = disc.title;
  copy.category = disc.category;
  for (int i = 0; i < disc.table.track_count; ++i) {
    copy.track_titles.push_back(disc.track_titles[i]);
    copy.lengths.push_back(TrackTimeField(disc.table, i));
  }
  return copy;
}

std::string FormatMinutes(int frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", frames / 4500, frames / 75 % 60);
  return text;
}

}  // namespace tunebay::dialogs
