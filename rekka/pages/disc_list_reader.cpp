#include "rekka/pages/disc_list_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/storage/compound_file.h"
#include "rekka/bucket_form.h"
#include "rekka/byte_io.h"
#include "rekka/catalogue_check.h"
#include "rekka/catalogue_file.h"
#include "rekka/disc_listing.h"
#include "rekka/field_hash.h"
#include "rekka/lookup_builder.h"

namespace rekka::pages {

namespace {

constexpr char16_t kArtistField[] = u"Artist";

// The whole stream in one read (the storage has checked that the size it
// states fits in the file).
HRESULT ReadStream(vantrel::storage::Stream* stream, std::string* bytes) {
  uint64_t size = 0;
  HRESULT hr = stream->Stat(&size);
  if (FAILED(hr)) return hr;
  bytes->resize(static_cast<size_t>(std::min<uint64_t>(size, 0x7FFFFFFF)));
  uint32_t got = 0;
  hr = stream->Read(bytes->data(), static_cast<uint32_t>(bytes->size()), &got);
  bytes->resize(got);
  return hr;
}

void SortUnique(std::vector<uint32_t>* ids) {
  std::sort(ids->begin(), ids->end());
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
}

}  // namespace

std::shared_ptr<const CDiscList> DiscListReader::Read() {
  if (read_only_) return ReadWhatCanBeRead();
  if (auto list = ReadFromStoredList()) return list;
  if (auto list = ReadFromArtistTable()) return list;
  std::vector<ListedDisc> discs;
  TextArena texts;
  LookupTableBuilder artists(FieldHash("Artist"));
  bool damaged = false;
  HRESULT hr = ReadListedDiscs(file_, &texts, &discs, &artists, &damaged);
  if (SUCCEEDED(hr) && !damaged) {
    table_ = artists.groups();
    table_made_ = true;
    EncodeDiscList(file_->time_stamp(), discs, &list_);
  }
  return std::make_shared<const CDiscList>(file_->time_stamp(), std::move(discs), std::move(texts));
}

// The discs whose records the check reads, each as a bucket of its own.
std::shared_ptr<const CDiscList> DiscListReader::ReadWhatCanBeRead() {
  std::vector<ListedDisc> discs;
  TextArena texts;
  CheckFindings findings;
  ReadableParts parts;
  parts.disc = [&](uint32_t id, std::string_view form) {
    bucket_.clear();
    ByteWriter w(&bucket_);
    for (uint32_t v : {kBucketMagic, 1u, id, 1u, 0u, 0u}) w.PutU32(v);
    w.PutBytes(form);
    AppendBucketDiscs(bucket_, &texts, &discs);
  };
  CheckCatalogue(file_, false, CheckDepth::kRecords, &findings, parts);
  stored_list_loaded_ = true;  // none is used
  return std::make_shared<const CDiscList>(file_->time_stamp(), std::move(discs), std::move(texts));
}

bool DiscListReader::LoadStoredList() {
  if (stored_list_loaded_) return !stored_list_.empty();
  stored_list_loaded_ = true;
  vantrel::storage::StreamPtr stream;
  uint32_t stamp = 0;
  if (FAILED(file_->root()->OpenStream(kDiscListStream, &stream)) || FAILED(ReadStream(stream.get(), &stored_list_)) ||
      !DiscListTimeStamp(stored_list_, &stamp) || stamp != file_->time_stamp()) {
    stored_list_.clear();
  }
  return !stored_list_.empty();
}

// Only the letters' counts and ids now; a letter's texts are taken from the
// stored list when a page shows it (ReadLetter).
std::shared_ptr<const CDiscList> DiscListReader::ReadFromStoredList() {
  if (!LoadStoredList()) return nullptr;
  std::array<uint32_t, kLetterCount> counts{};
  std::array<std::vector<uint32_t>, kLetterCount> ids;
  CodecStatus s = VisitDiscList(stored_list_, [&](const ListedDisc& d) {
    const size_t letter = LetterIndexOfArtist(d.artist);
    ++counts[letter];
    ids[letter].push_back(d.id);
  });
  if (!Ok(s)) {
    stored_list_.clear();
    return nullptr;
  }
  return std::make_shared<const CDiscList>(file_->time_stamp(), counts, std::move(ids));
}

std::shared_ptr<const CDiscList> DiscListReader::ReadFromArtistTable() {
  vantrel::storage::StreamPtr stream;
  std::string bytes;
  uint32_t stamp = 0;
  std::vector<LookupGroupView> groups;
  if (FAILED(file_->root()->OpenStream(std::u16string(kLookupPrefix) + kArtistField, &stream)) ||
      FAILED(ReadStream(stream.get(), &bytes)) || !Ok(DecodeLookupTable(bytes, &stamp, &groups)) || stamp != file_->time_stamp()) {
    return nullptr;
  }
  // Every disc of a group has the same first letter, in one case or the
  // other, as the group's text; the no-value group is filed below.
  std::vector<uint8_t> letter_of(groups.size());
  std::array<uint32_t, kLetterCount> counts{};
  size_t unfiled_count = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const LookupGroupView& g = groups[i];
    if (g.kind == kKindNoValue) {
      letter_of[i] = kLetterCount;
      unfiled_count += g.key_count;
      continue;
    }
    std::string decimal;
    std::string_view text = g.kind == kKindText ? g.text : (decimal = std::to_string(g.integer));
    letter_of[i] = static_cast<uint8_t>(LetterIndexOfArtist(text));
    counts[letter_of[i]] += g.key_count;
  }
  std::array<std::vector<uint32_t>, kLetterCount> ids;
  for (size_t l = 0; l < kLetterCount; ++l) ids[l].reserve(counts[l]);
  std::vector<uint32_t> unfiled;
  unfiled.reserve(unfiled_count);
  for (size_t i = 0; i < groups.size(); ++i) {
    std::vector<uint32_t>* to = letter_of[i] < kLetterCount ? &ids[letter_of[i]] : &unfiled;
    for (uint32_t k = 0; k < groups[i].key_count; ++k) to->push_back(groups[i].KeyAt(k));
  }
  if (!unfiled.empty()) {
    SortUnique(&unfiled);
    std::vector<ListedDisc> discs;
    TextArena texts;
    ReadBuckets(unfiled, DiscChoice{&unfiled, kLetterCount, true}, &texts, &discs);
    for (const ListedDisc& d : discs) {
      size_t letter = LetterIndexOfArtist(d.artist);
      ++counts[letter];
      ids[letter].push_back(d.id);
    }
  }
  return std::make_shared<const CDiscList>(stamp, counts, std::move(ids));
}

void DiscListReader::ReadLetter(const std::vector<uint32_t>& ids, size_t letter, TextArena* texts,
                                std::vector<ListedDisc>* out) {
  // A list is only handed out while the file's time stamp is its own, so a
  // current stored list holds the same discs in the same order.
  const size_t before = out->size();
  if (LoadStoredList() && Ok(VisitDiscList(stored_list_, [&](const ListedDisc& d) {
        if (LetterIndexOfArtist(d.artist) == letter) out->push_back({d.id, texts->Store(d.artist), texts->Store(d.title)});
      }))) {
    return;
  }
  out->resize(before);
  std::vector<uint32_t> sorted = ids;
  SortUnique(&sorted);
  ReadBuckets(sorted, DiscChoice{&sorted, letter, false}, texts, out);
}

void DiscListReader::ReadBuckets(const std::vector<uint32_t>& ids, const DiscChoice& choice,
                                 TextArena* texts, std::vector<ListedDisc>* out) {
  // Ids in order are buckets in storage order.
  for (size_t i = 0; i < ids.size();) {
    const uint32_t bucket = BucketIndex(ids[i]);
    while (i < ids.size() && BucketIndex(ids[i]) == bucket) ++i;
    vantrel::storage::StreamPtr stream;
    if (FAILED(file_->records()->OpenStream(BucketNameOfIndex(bucket), &stream)) ||
        FAILED(ReadStream(stream.get(), &bucket_))) {
      continue;  // the discs of other buckets are still listed
    }
    AppendBucketDiscs(bucket_, texts, out, &choice);
  }
}

void DiscListReader::StoreDerivedStreams() {
  if (!table_made_) return;
  table_made_ = false;
  StoreLookupTable(file_, kArtistField, table_);
  StoreStampedStream(file_, kDiscListStream, list_);
}

}  // namespace rekka::pages
