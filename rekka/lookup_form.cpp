#include "rekka/lookup_form.h"

#include <algorithm>

#include "rekka/byte_io.h"
#include "rekka/field_list.h"
#include "rekka/record_form.h"

namespace rekka {

void EncodeLookupTable(uint32_t time_stamp, const std::vector<LookupGroup>& groups,
                       std::string* out) {
  size_t bytes = 8;
  for (const LookupGroup& g : groups) bytes += 2 + 4 + 4 * g.keys.size() + (g.kind == kKindText ? 7 + g.text.size() : 4);
  out->reserve(out->size() + bytes);
  ByteWriter w(out);
  w.PutU32(time_stamp);
  w.PutU32(static_cast<uint32_t>(groups.size()));
  for (const LookupGroup& g : groups) {
    w.PutU16(g.kind);
    if (g.kind == kKindText) {
      PutPrefixedText(&w, g.text);
    } else if (g.kind == kKindInteger) {
      w.PutI32(g.integer);
    }
    w.PutU32(static_cast<uint32_t>(g.keys.size()));
    for (uint32_t key : g.keys) w.PutU32(key);
  }
}

uint32_t LookupGroupView::KeyAt(uint32_t i) const {
  ByteReader r(std::string_view(keys + size_t{i} * 4, 4));
  uint32_t v = 0;
  r.ReadU32(&v);
  return v;
}

CodecStatus DecodeLookupTable(std::string_view bytes, uint32_t* time_stamp,
                              std::vector<LookupGroupView>* groups) {
  groups->clear();
  ByteReader r(bytes);
  uint32_t count;
  if (!r.ReadU32(time_stamp) || !r.ReadU32(&count)) return CodecStatus::kTruncated;
  // A group takes at least 10 bytes.
  if (count > r.remaining() / 10) return CodecStatus::kTruncated;
  groups->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    LookupGroupView g{};
    if (!r.ReadU16(&g.kind)) return CodecStatus::kTruncated;
    if (g.kind == kKindText) {
      if (!ReadPrefixedText(&r, &g.text)) return CodecStatus::kTruncated;
    } else if (g.kind == kKindInteger) {
      if (!r.ReadI32(&g.integer)) return CodecStatus::kTruncated;
    } else if (g.kind != kKindNoValue) {
      return CodecStatus::kBadKind;
    }
    if (!r.ReadU32(&g.key_count)) return CodecStatus::kTruncated;
    if (g.key_count < 1) return CodecStatus::kBadCount;
    if (g.key_count > r.remaining() / 4) return CodecStatus::kTruncated;
    g.keys = r.position();
    r.Skip(size_t{g.key_count} * 4);
    groups->push_back(g);
  }
  return CodecStatus::kOk;
}

}  // namespace rekka
