// Bucket streams of storage "cd_data": all disc records whose ids share the
// top 12 bits, in a stream named "%03X-" with those bits. Little-endian:
//   DWORD magic 0x19599197, DWORD n,
//   n directory entries of 16 bytes: DWORD disc id, DWORD 1, DWORD 0, DWORD 0,
//   the n records in record form, in directory order.
// Bytes after the n-th record are never read (a rewrite that keeps no other
// record does not cut the stream).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rekka/codec_status.h"

namespace rekka {

inline constexpr uint32_t kBucketMagic = 0x19599197;
inline constexpr size_t kBucketHeadSize = 8;
inline constexpr size_t kDirectoryEntrySize = 16;

// "7A0-" for the disc ids 0x7A0xxxxx.
std::u16string BucketName(uint32_t disc_id);
inline uint32_t BucketIndex(uint32_t disc_id) { return disc_id >> 20; }
std::u16string BucketNameOfIndex(uint32_t index);
// Exactly four characters with a hyphen as the fourth (what listing and
// lookup rebuilds take as buckets).
bool IsBucketName(std::u16string_view name);

struct DirectoryEntry {
  uint32_t id;
  uint32_t in_use;
  uint32_t reserved1;
  uint32_t reserved2;
  bool IsPlain() const { return in_use == 1 && reserved1 == 0 && reserved2 == 0; }
};

// Magic and count of the first 8 bytes.
CodecStatus DecodeBucketHead(std::string_view head, uint32_t* count);
// Header and directory. On success *records_offset is where the first
// record form starts.
CodecStatus DecodeBucketDirectory(std::string_view bytes, std::vector<DirectoryEntry>* entries,
                                  size_t* records_offset);

// The record form of `key` in a bucket: the first record in directory order
// whose entry carries the key. *found is false when none does.
CodecStatus FindInBucket(std::string_view bytes, uint32_t key, std::string_view* form,
                         bool* found);

// The records of a bucket by disc id, for many lookups into one bucket:
// each finds in constant time what FindInBucket() finds (a damaged record
// ends the index; a lookup of a disc not found before it fails as
// FindInBucket() fails). The bytes must outlive it, unchanged.
class BucketLookup {
 public:
  explicit BucketLookup(std::string_view bytes);
  CodecStatus Find(uint32_t key, std::string_view* form, bool* found) const;

 private:
  CodecStatus head_ = CodecStatus::kOk;    // of the head and directory
  CodecStatus beyond_ = CodecStatus::kOk;  // met past the records indexed
  std::unordered_map<uint32_t, std::string_view> first_;
};

// Every record of a bucket as (id, stored form), in order.
struct StoredRecord {
  uint32_t id;
  std::string_view form;
};
CodecStatus SplitBucket(std::string_view bytes, std::vector<StoredRecord>* records);

// The new content of a bucket after saving (new_form given) or deleting
// (new_form null) the record `key`. Every directory entry must be in the
// plain form (id, 1, 0, 0), else kBadEntry and nothing is produced. `bytes`
// may be empty for a bucket that does not exist yet (saving only).
struct BucketRewrite {
  std::string content;
  bool cut = false;   // the stream is to end where the content ends
  size_t kept = 0;    // records of other discs that stay
  size_t dropped = 0; // stored copies of `key` removed
};
class ByteWriter;
// One entry of a bucket's directory: the disc id, then 1, 0, 0.
void PutBucketDirectoryEntry(ByteWriter* w, uint32_t id);

CodecStatus RewriteBucket(std::string_view bytes, bool exists, uint32_t key,
                          const std::string_view* new_form, BucketRewrite* out);

}  // namespace rekka
