// What the letter pages list of a disc: its id, artist and title as they are
// shown, read from a bucket without loading the other fields; and the stored
// disc list (stream "disc_list" in the top level), the same for every disc
// of the catalogue, so that a page need not read the buckets at all.
// Little-endian:
//   DWORD time stamp of the catalogue when built, DWORD n discs,
//   n times, in storage order: DWORD disc id, artist and title as
//   length-prefixed texts (as in the record form).
// Like a lookup table it is a cache: current when its stamp equals the time
// stamp in "root"; written with the stamp last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/bucket_form.h"
#include "rekka/byte_io.h"
#include "rekka/codec_status.h"
#include "rekka/field_list.h"
#include "rekka/lookup_form.h"
#include "rekka/record_form.h"

namespace rekka {

inline constexpr char16_t kDiscListStream[] = u"disc_list";
inline constexpr std::string_view kUnknownArtist = "Unknown Artist";
inline constexpr std::string_view kUnknownDisc = "Unknown CD";

// Texts that stay where they are for as long as the arena lives: a list of
// 100,000 discs holds its artists and titles in a few large blocks.
class TextArena {
 public:
  std::string_view Store(std::string_view text);

 private:
  static constexpr size_t kBlockSize = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> large_;  // texts over a quarter block
  size_t used_ = kBlockSize;                    // bytes used of the last block
};

struct ListedDisc {
  uint32_t id;
  std::string_view artist;  // "Artist" as text; "Unknown Artist" when missing
  std::string_view title;   // "Title" as text; "Unknown CD" when missing
};

// One field of a record as stored: kind kKindNoValue when the record lacks it.
struct ListingField {
  uint16_t kind = kKindNoValue;
  int32_t integer = 0;
  std::string_view text;
  // What a lookup table counts as no value: missing, an empty text or 0.
  bool IsNoValue() const {
    return kind == kKindNoValue || (kind == kKindText && text.empty()) || (kind == kKindInteger && integer == 0);
  }
};
struct ListingFields {
  ListingField artist, title;
};

// Reads one record form, keeping "Artist" and "Title" (the first of equal
// hashes counts).
CodecStatus ReadListingFields(ByteReader* in, ListingFields* out);
// The text a list shows for a field: an integer in decimal, a text as UTF-8,
// `missing` when there is none. The result may point into *buffer.
std::string_view ShownText(const ListingField& field, std::string_view missing, std::string* buffer);

// Calls fn(entry, fields) for the records of one bucket's bytes in directory
// order, up to (not including) the index end_of(entries) returns. Stops at
// the first damage and returns it; the records before it have been visited.
template <class EndOf, class Fn>
CodecStatus VisitListingRecords(std::string_view bucket, EndOf&& end_of, Fn&& fn) {
  std::vector<DirectoryEntry> entries;
  size_t offset = 0;
  if (CodecStatus s = DecodeBucketDirectory(bucket, &entries, &offset); !Ok(s)) return s;
  ByteReader in(bucket.substr(offset));
  const size_t end = end_of(entries);
  ListingFields fields;
  for (size_t e = 0; e < end; ++e) {
    if (CodecStatus s = ReadListingFields(&in, &fields); !Ok(s)) return s;
    fn(entries[e], fields);
  }
  return CodecStatus::kOk;
}

// The disc as a list shows it, its texts stored in `texts`.
ListedDisc ListedDiscOf(uint32_t id, const ListingFields& fields, TextArena* texts);

void EncodeDiscList(uint32_t time_stamp, const std::vector<ListedDisc>& discs, std::string* out);
// The time stamp a stored disc list was built at; false when it is too short.
bool DiscListTimeStamp(std::string_view bytes, uint32_t* time_stamp);
// Calls fn(disc) for every disc of a stored list, in order; the texts point
// into `bytes`. kTruncated when the stream ends early (the discs before
// have been visited).
template <class Fn>
CodecStatus VisitDiscList(std::string_view bytes, Fn&& fn) {
  ByteReader in(bytes);
  uint32_t stamp = 0, count = 0;
  if (!in.ReadU32(&stamp) || !in.ReadU32(&count)) return CodecStatus::kTruncated;
  for (uint32_t i = 0; i < count; ++i) {
    ListedDisc d{};
    if (!in.ReadU32(&d.id) || !ReadPrefixedText(&in, &d.artist) || !ReadPrefixedText(&in, &d.title))
      return CodecStatus::kTruncated;
    fn(d);
  }
  return CodecStatus::kOk;
}

// Collects the stored disc list over buckets fed one by one, as a lookup
// table builder does: every disc in use, in the order fed.
class DiscListBuilder {
 public:
  // False when the bucket is damaged; the list is then not to be stored.
  bool AddBucket(std::string_view bucket);
  void Encode(uint32_t time_stamp, std::string* out) const { EncodeDiscList(time_stamp, discs_, out); }

 private:
  TextArena texts_;
  std::vector<ListedDisc> discs_;
};

}  // namespace rekka
