// Whether a run of CD-Text packs (as a Nero image's CDTX chunk holds them)
// is one libcdio reads. libcdio frees its CD-Text twice when it fails to
// read the packs, so a chunk it would fail on must never reach it.
//
// A pack is 18 bytes: type (0x80..0x8F), track number, sequence number,
// flags (bit 7 double-byte characters, bits 4-6 block number), 12 bytes of
// text and a CRC. Each block of a language describes itself in three size
// packs (type 0x8F, track numbers 0, 1 and 2); the text of a field runs on
// through the packs of its kind up to a NUL (two NULs in double-byte text).
#pragma once

#include <string_view>

namespace vantrel::cdaudio {

// True when the packs are whole, of known kinds, described by size packs,
// and read the way libcdio reads them: no field longer than its buffer, no
// "same as before" (TAB) text at or before the disc's first track.
bool CdTextPacksReadable(std::string_view packs);

}  // namespace vantrel::cdaudio
