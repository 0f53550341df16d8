#include "rekka/bucket_journal.h"

#include <zlib.h>

#include <algorithm>

#include "rekka/byte_io.h"

namespace rekka {

uint32_t Crc32(std::string_view bytes) {
  // zlib's CRC-32 (the common reflected 0xEDB88320 form), fed in pieces that
  // fit its length type.
  uLong c = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const uInt n = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    c = crc32(c, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return static_cast<uint32_t>(c);
}

std::string EncodeJournal(uint32_t target, bool cut, std::string_view content) {
  std::string out;
  out.reserve(20 + content.size());
  ByteWriter w(&out);
  w.PutU32(kJournalMagic);
  w.PutU32(target);
  w.PutU32(cut ? kJournalCut : 0);
  w.PutU32(static_cast<uint32_t>(content.size()));
  w.PutBytes(content);
  w.PutU32(Crc32(out));
  return out;
}

CodecStatus DecodeJournal(std::string_view bytes, JournalEntry* entry) {
  ByteReader r(bytes);
  uint32_t magic = 0, index = 0, flags = 0, length = 0;
  if (!r.ReadU32(&magic) || !r.ReadU32(&index) || !r.ReadU32(&flags) || !r.ReadU32(&length)) {
    return CodecStatus::kTruncated;
  }
  if (magic != kJournalMagic) return CodecStatus::kBadMagic;
  if (index > 0x1000 || (flags & ~kJournalCut) != 0) return CodecStatus::kBadEntry;
  if (r.remaining() != size_t{length} + 4) return CodecStatus::kTruncated;
  std::string_view content;
  r.ReadBytes(length, &content);
  uint32_t crc = 0;
  r.ReadU32(&crc);
  if (crc != Crc32(bytes.substr(0, 16 + size_t{length}))) return CodecStatus::kTruncated;
  entry->target = index;
  entry->cut = (flags & kJournalCut) != 0;
  entry->content = content;
  return CodecStatus::kOk;
}

CodecStatus DecodePendingWrites(std::string_view bytes, std::vector<JournalEntry>* writes) {
  writes->clear();
  JournalEntry entry;
  CodecStatus status = DecodeJournal(bytes, &entry);
  if (Ok(status)) writes->push_back(entry);
  return status;
}

}  // namespace rekka
