// The pages' own copy of the disc in the drive, taken when the sheet is made:
// its table, texts and per-track lengths (frames, -1 for a data track).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tunelib/discid/disc_table.h"

namespace tunebay {
class CPlayerWnd;
}

namespace tunebay::dialogs {

struct DiscCopy {
  DiscTable table;
  std::string artist;
  std::string title;
  std::string category;
  std::vector<std::string> track_titles;
  std::vector<int> lengths;

  uint32_t disc_id() const { return table.disc_id; }
  int track_count() const { return static_cast<int>(lengths.size()); }
};

DiscCopy CopyDisc(const CPlayerWnd& engine);

// "%d:%02d" of frames (minutes, seconds).
std::string FormatMinutes(int frames);

}  // namespace tunebay::dialogs
