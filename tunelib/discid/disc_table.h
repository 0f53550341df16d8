// The disc table record the player keeps for the disc in the drive, and the
// forms it is written in elsewhere (disc id text, CDDB query line).
#pragma once

#include <cstdint>
#include <string>

struct DiscTable {
  uint32_t disc_id = 0;
  uint32_t media_id = 0;  // the device's media identity, 0 when it gives none
  int track_count = 0;
  int frame_offsets[101] = {};  // track starts, then the lead-out
  int disc_seconds = 0;         // lead-out in whole seconds
  bool audio[100] = {};         // per track
};

// Fills disc id, track count, frame offsets and disc seconds from a table of
// contents (track_count MSF starts and the lead-out); the media id and audio
// flags are left as they are. A count outside 0..99 is clamped.
void FillDiscTable(DiscTable* table, int track_count, const uint32_t* positions);

// "1502fb03": eight lowercase hexadecimal digits.
std::string FormatDiscId(uint32_t disc_id);

// The catalogue's "Time%d" of track i (0-based): frames to the next track for
// an audio track, -1 for a data track.
int TrackTimeField(const DiscTable& table, int track_index);

// "cddb query 1502fb03 3 150 20262 40625 765" (no line feed).
std::string CddbQueryLine(const DiscTable& table);

// The leading decimal digits of a media identity text as a number; 0 when
// there are none or they do not fit 32 bits.
uint32_t ParseMediaId(const char* identity);
