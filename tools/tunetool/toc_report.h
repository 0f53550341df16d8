// What `tunetool toc` prints: the table of contents with frame offsets, track
// types, disc id and the CDDB query line, as text or as one JSON object.
#pragma once

#include <string>

#include "tunelib/discid/disc_table.h"

struct TocReport {
  std::string drive_label;  // "B: (/path/demo.cue)"
  uint32_t positions[100] = {};  // MSF starts, then the lead-out
  DiscTable table;               // filled from positions, with audio flags
  std::string identity;          // media identity text, empty when none
};

std::string TocText(const TocReport& report);
std::string TocJson(const TocReport& report);
