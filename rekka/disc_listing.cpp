#include "rekka/disc_listing.h"

#include <algorithm>

#include "rekka/field_hash.h"

namespace rekka {

namespace {

constexpr uint32_t kArtistHash = FieldHash("Artist");
constexpr uint32_t kTitleHash = FieldHash("Title");

}  // namespace

std::string_view TextArena::Store(std::string_view text) {
  if (text.empty()) return {};
  char* at;
  if (text.size() > kBlockSize / 4) {
    large_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    at = large_.back().get();
  } else {
    if (kBlockSize - used_ < text.size()) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      used_ = 0;
    }
    at = blocks_.back().get() + used_;
    used_ += text.size();
  }
  std::copy(text.begin(), text.end(), at);
  return {at, text.size()};
}

CodecStatus ReadListingFields(ByteReader* in, ListingFields* out) {
  *out = ListingFields{};
  return VisitRecord(in, [out](uint32_t hash, uint16_t kind, int32_t integer, std::string_view text) {
    ListingField* field = hash == kArtistHash ? &out->artist : hash == kTitleHash ? &out->title : nullptr;
    if (field && field->kind == kKindNoValue) *field = ListingField{kind, integer, text};
  });
}

std::string_view ShownText(const ListingField& field, std::string_view missing, std::string* buffer) {
  if (field.kind == kKindInteger) return *buffer = std::to_string(field.integer);
  if (field.kind == kKindText) return StoredTextAsUtf8(field.text, buffer);
  return missing;
}

ListedDisc ListedDiscOf(uint32_t id, const ListingFields& fields, TextArena* texts) {
  std::string buffer;
  ListedDisc disc{id, kUnknownArtist, kUnknownDisc};
  if (fields.artist.kind != kKindNoValue) disc.artist = texts->Store(ShownText(fields.artist, {}, &buffer));
  if (fields.title.kind != kKindNoValue) disc.title = texts->Store(ShownText(fields.title, {}, &buffer));
  return disc;
}

void EncodeDiscList(uint32_t time_stamp, const std::vector<ListedDisc>& discs, std::string* out) {
  out->clear();
  ByteWriter w(out);
  w.PutU32(time_stamp);
  w.PutU32(static_cast<uint32_t>(discs.size()));
  for (const ListedDisc& d : discs) {
    w.PutU32(d.id);
    PutPrefixedText(&w, d.artist);
    PutPrefixedText(&w, d.title);
  }
}

bool DiscListTimeStamp(std::string_view bytes, uint32_t* time_stamp) { return ByteReader(bytes).ReadU32(time_stamp); }

bool DiscListBuilder::AddBucket(std::string_view bucket) {
  auto all = [](const std::vector<DirectoryEntry>& entries) { return entries.size(); };
  return Ok(VisitListingRecords(bucket, all, [this](const DirectoryEntry& entry, const ListingFields& fields) {
    if (entry.in_use == 1) discs_.push_back(ListedDiscOf(entry.id, fields, &texts_));
  }));
}

}  // namespace rekka
