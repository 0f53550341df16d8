/*
 * Packs the change counter behind a magic and a version as three 32-bit words, and checks those
 * two before reading the counter back.
 */
#include "rekka/root_form.h"

#include "rekka/byte_io.h"

namespace rekka {

std::string EncodeRoot(uint32_t time_stamp) {
  std::string out;
  ByteWriter w(&out);
  w.PutU32(kRootMagic);
  w.PutU32(kRootVersion);
  w.PutU32(time_stamp);
  return out;
}

CodecStatus DecodeRoot(std::string_view bytes, uint32_t* time_stamp, bool* has_stamp) {
  ByteReader r(bytes);
  uint32_t magic, version;
  *time_stamp = 0;
  *has_stamp = false;
  if (!r.ReadU32(&magic) || !r.ReadU32(&version)) return CodecStatus::kTruncated;
  if (magic != kRootMagic || version != kRootVersion) return CodecStatus::kBadMagic;
  *has_stamp = r.ReadU32(time_stamp);
  // With 8 to 11 bytes the header passes but this read fails; the zero is then independent of what
  // the failed read stored.
  if (!*has_stamp) *time_stamp = 0;
  return CodecStatus::kOk;
}

}  // namespace rekka
