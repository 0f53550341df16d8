#include "rekka/bucket_journal.h"

#include <zlib.h>

#include <algorithm>

#include "rekka/byte_io.h"

namespace rekka {

namespace {

uLong Feed(uLong c, std::string_view bytes) {
  // Fed in pieces that fit zlib's length type.
  while (!bytes.empty()) {
    const uInt n = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    c = crc32(c, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return c;
}

uint32_t EntryCrc(uint32_t batch, std::string_view bytes) {
  uLong c = crc32(0L, Z_NULL, 0);
  if (batch != 0) {
    std::string prefix;
    ByteWriter(&prefix).PutU32(batch);
    c = Feed(c, prefix);
  }
  return static_cast<uint32_t>(Feed(c, bytes));
}

}  // namespace

// zlib's CRC-32 (the common reflected 0xEDB88320 form).
uint32_t Crc32(std::string_view bytes) { return EntryCrc(0, bytes); }

std::string EncodeJournalEntry(uint32_t type, uint32_t flags, std::string_view payload,
                               uint32_t batch) {
  std::string out;
  out.reserve(kJournalEntryOverhead + payload.size());
  ByteWriter w(&out);
  w.PutU32(kJournalMagic);
  w.PutU32(type);
  w.PutU32(flags);
  w.PutU32(static_cast<uint32_t>(payload.size()));
  w.PutBytes(payload);
  w.PutU32(EntryCrc(batch, out));
  return out;
}

std::string EncodeJournal(uint32_t target, bool cut, std::string_view content) {
  return EncodeJournalEntry(target, cut ? kJournalCut : 0, content);
}

namespace {

bool KnownType(uint32_t type) {
  return type <= kJournalTargetLimit || (type >= kJournalBegin && type <= kJournalCommit);
}

// One entry at the start of `bytes`; *size gets its length.
CodecStatus DecodeEntry(std::string_view bytes, uint32_t batch, JournalEntry* entry, size_t* size) {
  ByteReader r(bytes);
  uint32_t magic = 0, type = 0, flags = 0, length = 0;
  if (!r.ReadU32(&magic) || !r.ReadU32(&type) || !r.ReadU32(&flags) || !r.ReadU32(&length)) {
    return CodecStatus::kTruncated;
  }
  if (magic != kJournalMagic) return CodecStatus::kBadMagic;
  if (!KnownType(type) || (flags & ~kJournalCut) != 0) return CodecStatus::kBadEntry;
  if (r.remaining() < size_t{length} + 4) return CodecStatus::kTruncated;
  std::string_view payload;
  r.ReadBytes(length, &payload);
  uint32_t crc = 0;
  r.ReadU32(&crc);
  if (crc != EntryCrc(batch, bytes.substr(0, 16 + size_t{length}))) return CodecStatus::kTruncated;
  JournalEntry e;
  e.type = type;
  e.cut = (flags & kJournalCut) != 0;
  if (type <= kJournalTargetLimit) {
    e.target = type;
    e.content = payload;
  } else {
    ByteReader p(payload);
    if (type != kJournalGlobalRecord && !p.ReadU32(&e.key)) return CodecStatus::kBadEntry;
    if ((type == kJournalBegin || type == kJournalCommit) && !p.ReadU32(&e.value)) return CodecStatus::kBadEntry;
    if (type == kJournalGlobalRecord) e.target = kJournalTargetLimit;
    if (type == kJournalPutRecord || type == kJournalDeleteRecord) e.target = e.key >> 20;
    if (type == kJournalPutRecord || type == kJournalGlobalRecord) {
      p.ReadBytes(p.remaining(), &e.content);
    }
  }
  *entry = e;
  *size = kJournalEntryOverhead + length;
  return CodecStatus::kOk;
}

}  // namespace

CodecStatus DecodeJournal(std::string_view bytes, JournalEntry* entry) {
  size_t size = 0;
  JournalEntry e;
  CodecStatus s = DecodeEntry(bytes, 0, &e, &size);
  if (!Ok(s)) return s;
  if (size != bytes.size()) return CodecStatus::kTruncated;
  if (!e.is_content()) return CodecStatus::kBadEntry;
  *entry = e;
  return CodecStatus::kOk;
}

void ReadJournal(std::string_view bytes, JournalContents* out) {
  *out = JournalContents{};
  size_t at = 0;
  uint32_t contents = 0, batch = 0;
  while (at < bytes.size()) {
    JournalEntry e;
    size_t size = 0;
    if (!Ok(DecodeEntry(bytes.substr(at), batch, &e, &size))) break;
    // Only the first entry may begin a batch.
    if ((e.type == kJournalBegin) != (at == 0 && batch == 0 && e.type == kJournalBegin)) break;
    e.offset = at;
    at += size;
    if (e.type == kJournalBegin) {
      out->has_begin = true;
      out->begin_stamp = e.key;
      batch = e.value == 0 ? 1 : e.value;
      out->batch = batch;
      continue;
    }
    out->entries.push_back(e);
    if (e.is_content()) ++contents;
    if (e.type == kJournalCommit) {
      out->committed = e.key == contents;
      out->final_stamp = e.value;
      break;
    }
  }
  out->whole_bytes = at;
  // The older form: exactly one content entry, nothing after it.
  if (!out->has_begin && out->entries.size() == 1 && out->entries[0].is_content() &&
      at == bytes.size()) {
    out->committed = true;
  }
  // Without a begin entry only that older form counts.
  if (!out->has_begin && !out->committed) out->entries.clear();
}

}  // namespace rekka
