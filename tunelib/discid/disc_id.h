// The CDDB disc identifier of a table of contents. Positions are MSF values
// as CdGetToc gives them (minutes in the lowest byte, then seconds, then
// frames), lead-in included: a first track at 0:02:00 is frame offset 150.
#pragma once

#include <cstdint>

// Sum of the decimal digits of value (623 gives 11).
int DiscDigitSum(unsigned long value);

// positions: track_count starts and then the lead-out. The id is
//   (S mod 255) << 24 | T << 8 | n
// with S the digit sums of each track start's whole seconds, T the play time
// in whole seconds (lead-out minus track 1, summed track by track) and n the
// track count; data tracks count like audio tracks.
uint32_t ComputeDiscId(int track_count, const uint32_t* positions);

// (minutes * 60 + seconds) * 75 + frames.
int MsfFrameOffset(uint32_t msf);
// minutes * 60 + seconds, frames dropped.
int MsfWholeSeconds(uint32_t msf);
