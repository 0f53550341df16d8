// The bucket journal: the stream "cd_journal" in the top level of a
// catalogue, present only while a bucket is being rewritten. It holds the
// bucket's complete new content, so that a rewrite cut short by a crash is
// finished at the next open (when the journal is complete) or forgotten
// (when it is not; the bucket was not touched yet). The global record is
// written the same way. Little-endian:
//   DWORD magic 0x4C4E524A ("JRNL"),
//   DWORD target: a bucket index 0..4095, or 4096 for the stream "global",
//   DWORD flags (bit 0: cut the bucket stream after the content),
//   DWORD content length L, L bytes of bucket content,
//   DWORD CRC-32 of everything before it.
// A journal is complete only when its size is exactly 20 + L and the CRC
// matches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/codec_status.h"

namespace rekka {

inline constexpr char16_t kJournalName[] = u"cd_journal";
inline constexpr uint32_t kJournalMagic = 0x4C4E524A;
inline constexpr uint32_t kJournalCut = 1;

struct JournalEntry {
  uint32_t target = 0;
  bool cut = false;
  std::string_view content;  // points into the decoded bytes
};

std::string EncodeJournal(uint32_t target, bool cut, std::string_view content);
CodecStatus DecodeJournal(std::string_view bytes, JournalEntry* entry);

// The writes that the next open completes from the journal's bytes, in the
// order it applies them (each entry points into `bytes`). A journal that is
// not complete gives its status and no writes: the next open drops it.
CodecStatus DecodePendingWrites(std::string_view bytes, std::vector<JournalEntry>* writes);

uint32_t Crc32(std::string_view bytes);

}  // namespace rekka
