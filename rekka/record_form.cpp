#include "rekka/record_form.h"

#include <algorithm>

#include "platform/text/utf.h"

namespace rekka {

const char* Describe(CodecStatus s) {
  switch (s) {
    case CodecStatus::kOk: return "ok";
    case CodecStatus::kTruncated: return "ends early";
    case CodecStatus::kBadMagic: return "bad magic number or version";
    case CodecStatus::kBadEntry: return "directory entry not in use form";
    case CodecStatus::kBadKind: return "unknown value kind";
    case CodecStatus::kBadCount: return "impossible count";
  }
  return "unknown fault";
}

void PutPrefixedText(ByteWriter* out, std::string_view text) {
  size_t n = text.size();
  if (n < 0xFF) {
    out->PutU8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    out->PutU8(0xFF);
    out->PutU16(static_cast<uint16_t>(n));
  } else {
    out->PutU8(0xFF);
    out->PutU16(0xFFFF);
    out->PutU32(static_cast<uint32_t>(n));
  }
  out->PutBytes(text);
}

bool ReadPrefixedText(ByteReader* in, std::string_view* text) {
  uint8_t short_length;
  if (!in->ReadU8(&short_length)) return false;
  size_t n = short_length;
  if (short_length == 0xFF) {
    uint16_t word;
    if (!in->ReadU16(&word)) return false;
    n = word;
    if (word == 0xFFFF) {
      uint32_t dword;
      if (!in->ReadU32(&dword)) return false;
      n = dword;
    }
  }
  return in->ReadBytes(n, text);
}

void EncodeRecord(const FieldList& fields, std::string* out) {
  ByteWriter w(out);
  w.PutU32(static_cast<uint32_t>(fields.size()));
  for (const FieldEntry& e : fields.entries()) {
    w.PutU32(e.hash);
    w.PutU16(e.kind);
    if (e.kind == kKindInteger) {
      w.PutI32(e.integer);
    } else {
      PutPrefixedText(&w, fields.TextOf(e));
    }
  }
}

CodecStatus DecodeRecord(ByteReader* in, FieldList* fields) {
  fields->Clear();
  // A first pass over the form finds its extent, so that the entries and the
  // text pool are each allocated once.
  ByteReader probe = *in;
  uint32_t count = 0;
  probe.ReadU32(&count);
  ByteReader sizing = *in;
  CodecStatus s = SkipRecord(&sizing);
  if (!Ok(s)) return s;
  fields->Reserve(count, in->remaining() - sizing.remaining());
  std::string converted;
  return VisitRecord(in, [fields, &converted](uint32_t hash, uint16_t kind, int32_t value,
                                              std::string_view text) {
    if (kind == kKindInteger) {
      fields->AppendInteger(hash, value);
    } else {
      fields->AppendText(hash, StoredTextAsUtf8(text, &converted));
    }
  });
}

std::string_view StoredTextAsUtf8(std::string_view text, std::string* converted) {
  if (vantrel::text::IsValidUtf8(text)) return text;
  *converted = vantrel::text::Windows1252ToUtf8(text);
  return *converted;
}

CodecStatus SkipRecord(ByteReader* in) {
  return VisitRecord(in, [](uint32_t, uint16_t, int32_t, std::string_view) {});
}

}  // namespace rekka
