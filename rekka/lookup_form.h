// Lookup streams "lookup_<field>" in the top level of a catalogue: for one
// field, every distinct value and the discs that carry it. Little-endian:
//   DWORD time stamp of the catalogue when built, DWORD n groups,
//   n times: WORD kind (8 text, 3 integer, 0 no value), the value as in the
//   record form (kind 0: nothing), DWORD m >= 1, m DWORD disc ids.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/codec_status.h"

namespace rekka {

inline constexpr uint16_t kKindNoValue = 0;
inline constexpr char16_t kLookupPrefix[] = u"lookup_";

struct LookupGroup {
  uint16_t kind = kKindNoValue;
  int32_t integer = 0;
  std::string text;
  std::vector<uint32_t> keys;
};

void EncodeLookupTable(uint32_t time_stamp, const std::vector<LookupGroup>& groups,
                       std::string* out);

// A decoded group; text and keys point into the decoded bytes.
struct LookupGroupView {
  uint16_t kind;
  int32_t integer;
  std::string_view text;
  uint32_t key_count;
  const char* keys;  // key_count little-endian DWORDs
  uint32_t KeyAt(uint32_t i) const;
};

// kTruncated when the stream ends early, kBadKind for an unknown kind,
// kBadCount for a group without discs.
CodecStatus DecodeLookupTable(std::string_view bytes, uint32_t* time_stamp,
                              std::vector<LookupGroupView>* groups);

}  // namespace rekka
