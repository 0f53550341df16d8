// The checks a Nero image (.nrg) passes before libcdio reads it. libcdio
// trusts the footer and the chunk list at the end of the file, and a damaged
// one can make it read far outside its buffers; here every offset and size
// is checked against the file first. Layout (all integers big-endian):
//
//   footer, last 12 bytes:  "NER5", 64-bit offset of the chunk list
//   or, last 8 bytes:       "NERO", 32-bit offset of the chunk list
//   chunk:                  4-byte id, 32-bit size, size bytes of data
//
// The chunk list lies between its offset and the footer and ends with an
// "END!" chunk. Chunks checked: CUES/CUEX (8-byte cue points), DAOI/DAOX
// (22-byte header, then 30- or 42-byte track entries), ETNF/ETN2 (20- or
// 32-byte track extents), SINF and MTYP (4 bytes), CDTX (CD-Text packs that
// libcdio reads without failing, see cd_text_packs.h; one DAO and one CDTX
// chunk at most); others are skipped as libcdio skips them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

// S_OK when the chunk list holds at least one track and every chunk fits its
// kind and the file; CDAUDIO_E_BAD_IMAGE otherwise. tail: the last bytes of
// the file (at least the footer and the chunk list); file_size: the whole
// file's size.
HRESULT CheckNrgTail(std::string_view tail, uint64_t file_size);

// Reads the end of the file and checks it as above; CDAUDIO_E_IMAGE_MISSING
// when the file cannot be read or is not a regular file (never waits on a
// FIFO or a device).
HRESULT CheckNrgFile(const std::string& path);

}  // namespace vantrel::cdaudio
