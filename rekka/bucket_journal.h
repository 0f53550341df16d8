// The catalogue journal: the stream "cd_journal" in the top level of a
// catalogue, present only while changes are pending. Every save or delete
// of a disc record and every write of the global record inside one access
// appends an entry; at the outermost Unlock (or when the journal grows past
// a bound) the new content of every bucket changed is appended, then a
// commit entry, the journal is made durable, the buckets are overwritten,
// "root" is written and the journal goes. Entries, little-endian:
//   DWORD magic 0x4C4E524A ("JRNL"),
//   DWORD type: 0x10000 begin (payload: DWORD time stamp in "root" when the
//         batch began, DWORD batch number); a bucket index 0..4095 or 4096
//         for "global": the target's complete new content; 0x10001 put
//         record (payload: DWORD disc id, record form); 0x10002 delete
//         record (DWORD disc id); 0x10003 the global record (record form);
//         0x10004 commit (DWORD number of content entries before it, DWORD
//         the time stamp the batch leaves in "root"),
//   DWORD flags (bit 0, content entries: cut the target after the content),
//   DWORD payload length L, L bytes,
//   DWORD CRC-32 of the entry before it; after a begin entry, of the batch
//         number (4 bytes) followed by the entry, so that bytes of an older
//         journal left in reused sectors never pass for this one's.
// The journal is read up to the first entry that is not whole (short, bad
// magic or CRC); zeros may follow. It belongs to the file as it is when its
// begin stamp (or, committed, its final stamp) is the stamp in "root". It is
// committed when a commit entry counts the content entries before it; a
// journal that is exactly one content entry (the form older versions wrote,
// without a begin entry) is committed too. A committed journal's contents are
// written again at the next open; an uncommitted one's record entries are
// replayed onto the buckets, which the batch had not touched.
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
inline constexpr uint32_t kJournalTargetLimit = 0x1000;  // 0..4095 buckets, 4096 global
inline constexpr uint32_t kJournalBegin = 0x10000;
inline constexpr uint32_t kJournalPutRecord = 0x10001;
inline constexpr uint32_t kJournalDeleteRecord = 0x10002;
inline constexpr uint32_t kJournalGlobalRecord = 0x10003;
inline constexpr uint32_t kJournalCommit = 0x10004;
inline constexpr size_t kJournalEntryOverhead = 20;

// One whole entry; views point into the decoded bytes.
struct JournalEntry {
  uint32_t type = 0;     // a target (content entries) or one of the kinds above
  uint32_t target = 0;   // bucket index or 4096, for content entries
  bool cut = false;
  uint32_t key = 0;      // disc id (put, delete), content count (commit), stamp (begin)
  uint32_t value = 0;    // batch number (begin), final stamp (commit)
  std::string_view content;  // content, or the record form (put, global)
  size_t offset = 0;         // where the entry starts in the journal
  bool is_content() const { return type <= kJournalTargetLimit; }
};

// `batch`: 0 for a begin entry (and the older form), else the batch number.
std::string EncodeJournalEntry(uint32_t type, uint32_t flags, std::string_view payload,
                               uint32_t batch = 0);
// A journal of one content entry (the form older versions wrote).
std::string EncodeJournal(uint32_t target, bool cut, std::string_view content);
// Decodes a journal that is exactly one content entry.
CodecStatus DecodeJournal(std::string_view bytes, JournalEntry* entry);

// What a journal holds: the whole entries from its start.
struct JournalContents {
  std::vector<JournalEntry> entries;
  size_t whole_bytes = 0;   // where the first entry that is not whole starts
  bool committed = false;   // its content entries are to be written as they are
  bool has_begin = false;
  uint32_t begin_stamp = 0, final_stamp = 0, batch = 0;
  // Whether the journal was written over the file in its present state.
  bool Matches(uint32_t root_stamp) const {
    return !has_begin || root_stamp == begin_stamp || (committed && root_stamp == final_stamp);
  }
};
void ReadJournal(std::string_view bytes, JournalContents* out);

uint32_t Crc32(std::string_view bytes);

}  // namespace rekka
