#include "tunelib/discid/disc_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tunelib/discid/disc_id.h"

void FillDiscTable(DiscTable* table, int track_count, const uint32_t* positions) {
  const int n = std::clamp(track_count, 0, 99);
  table->disc_id = ComputeDiscId(n, positions);
  table->track_count = n;
  for (int i = 0; i <= n; ++i) table->frame_offsets[i] = MsfFrameOffset(positions[i]);
  table->disc_seconds = MsfWholeSeconds(positions[n]);
}

std::string FormatDiscId(uint32_t disc_id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(disc_id));
  return text;
}

int TrackTimeField(const DiscTable& table, int track_index) {
  if (!table.audio[track_index]) return -1;
  return table.frame_offsets[track_index + 1] - table.frame_offsets[track_index];
}

std::string CddbQueryLine(const DiscTable& table) {
  std::string line = "cddb query " + FormatDiscId(table.disc_id) + " " +
                     std::to_string(table.track_count) + " ";
  for (int i = 0; i < table.track_count; ++i) {
    line += std::to_string(table.frame_offsets[i]) + " ";
  }
  return line + std::to_string(table.disc_seconds);
}

uint32_t ParseMediaId(const char* identity) {
  uint64_t value = 0;
  for (const char* p = identity; p != nullptr && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}
