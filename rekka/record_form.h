// The record form: how one record's fields are stored (stream "global", and
// each record inside a bucket). Little-endian:
//   DWORD n, then n times: DWORD name hash, WORD kind (3 integer, 8 text),
//   value: kind 3 a DWORD; kind 8 a length-prefixed text without terminator.
// Length prefix of a text of L bytes: one byte L when L < 255; else 0xFF and
// a WORD L when L < 0xFFFE; else 0xFF, the WORD 0xFFFF and a DWORD L.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rekka/byte_io.h"
#include "rekka/codec_status.h"
#include "rekka/field_list.h"

namespace rekka {

void PutPrefixedText(ByteWriter* out, std::string_view text);
// The view points into the reader's bytes.
bool ReadPrefixedText(ByteReader* in, std::string_view* text);

// A stored text as UTF-8. Catalogues written by older programs hold texts
// in their 8-bit code page; a text that is not valid UTF-8 is read as
// Windows-1252 (into *converted, which the result then points into).
std::string_view StoredTextAsUtf8(std::string_view text, std::string* converted);

// Appends the record form of `fields` to *out.
void EncodeRecord(const FieldList& fields, std::string* out);
// Reads one record form into *fields (cleared first), its texts as UTF-8
// (StoredTextAsUtf8), so that a record saved again stores UTF-8. On a fault
// *fields is left empty.
CodecStatus DecodeRecord(ByteReader* in, FieldList* fields);
// Steps over one record form.
CodecStatus SkipRecord(ByteReader* in);

// Calls fn(hash, kind, integer, text) for each field of one record form, in
// order, without copying anything.
template <class Fn>
CodecStatus VisitRecord(ByteReader* in, Fn&& fn) {
  uint32_t count;
  if (!in->ReadU32(&count)) return CodecStatus::kTruncated;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t hash;
    uint16_t kind;
    if (!in->ReadU32(&hash) || !in->ReadU16(&kind)) return CodecStatus::kTruncated;
    if (kind == kKindInteger) {
      int32_t value;
      if (!in->ReadI32(&value)) return CodecStatus::kTruncated;
      fn(hash, kind, value, std::string_view());
    } else if (kind == kKindText) {
      std::string_view text;
      if (!ReadPrefixedText(in, &text)) return CodecStatus::kTruncated;
      fn(hash, kind, 0, text);
    } else {
      return CodecStatus::kBadKind;
    }
  }
  return CodecStatus::kOk;
}

}  // namespace rekka
