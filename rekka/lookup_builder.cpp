#include "rekka/lookup_builder.h"

#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/catalogue_file.h"
#include "rekka/disc_listing.h"
#include "rekka/field_hash.h"
#include "rekka/field_list.h"
#include "rekka/record_form.h"
#include "rekka/text_fold.h"

namespace rekka {

using vantrel::storage::StreamPtr;

void LookupTableBuilder::AddNoValue(uint32_t key) {
  if (no_value_group_ < 0) {
    no_value_group_ = static_cast<int64_t>(groups_.size());
    groups_.emplace_back();
    folded_.emplace_back();
  }
  Append(static_cast<uint32_t>(no_value_group_), key);
}

void LookupTableBuilder::AddInteger(uint32_t key, int32_t value) {
  if (value == 0) return AddNoValue(key);
  auto [it, fresh] = integer_groups_.try_emplace(value, static_cast<uint32_t>(groups_.size()));
  if (fresh) {
    LookupGroup& g = groups_.emplace_back();
    g.kind = kKindInteger;
    g.integer = value;
    folded_.emplace_back();
  }
  Append(it->second, key);
}

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The hash of CaseFoldKey(text) without building it, for ASCII texts.
uint64_t HashFoldedAscii(std::string_view text) {
  uint64_t h = (kFnvOffset ^ static_cast<uint8_t>('a')) * kFnvPrime;
  for (char c : text) h = (h ^ static_cast<uint8_t>(LowerAscii(c))) * kFnvPrime;
  return h;
}

uint64_t HashBytes(std::string_view bytes) {
  uint64_t h = kFnvOffset;
  for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * kFnvPrime;
  return h;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Spreads the hash over the slot index bits.
size_t SlotOf(uint64_t h, size_t mask) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & mask;
}

}  // namespace

bool LookupTableBuilder::SameText(const TextSlot& slot, std::string_view text, bool ascii) const {
  // Folding never maps a unit above 0x7F into ASCII: an ASCII text only
  // ever groups with ASCII texts.
  if (!ascii) return folded_[slot.group] == key_scratch_;
  if (!folded_[slot.group].empty() || slot.length != text.size()) return false;
  const std::string_view first(text_pool_.data() + slot.offset, slot.length);
  return first == text || EqualIgnoringAsciiCase(text, first);
}

void LookupTableBuilder::GrowSlots() {
  std::vector<TextSlot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, TextSlot{0, kEmptySlot, 0, 0});
  const size_t mask = slots_.size() - 1;
  for (const TextSlot& t : old) {
    if (t.group == kEmptySlot) continue;
    size_t i = SlotOf(t.hash, mask);
    while (slots_[i].group != kEmptySlot) i = (i + 1) & mask;
    slots_[i] = t;
  }
}

uint32_t LookupTableBuilder::FindOrAddText(std::string_view text, bool ascii, uint64_t h) {
  if (2 * (text_groups_ + 1) > slots_.size()) GrowSlots();
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(h, mask);
  // Slots of equal hash but other texts (a collision) are stepped over.
  for (; slots_[i].group != kEmptySlot; i = (i + 1) & mask) {
    if (slots_[i].hash == h && SameText(slots_[i], text, ascii)) return slots_[i].group;
  }
  const auto group = static_cast<uint32_t>(groups_.size());
  LookupGroup& g = groups_.emplace_back();
  g.kind = kKindText;
  g.text = std::string(text);
  folded_.emplace_back(ascii ? std::string() : key_scratch_);
  slots_[i] = TextSlot{h, group, static_cast<uint32_t>(text.size()), text_pool_.size()};
  text_pool_.append(text);
  ++text_groups_;
  return group;
}

void LookupTableBuilder::AddText(uint32_t key, std::string_view text) {
  if (text.empty()) return AddNoValue(key);
  const bool ascii = IsAscii(text);
  uint64_t h;
  if (ascii && key_hash_ == nullptr) {
    h = HashFoldedAscii(text);
  } else {
    CaseFoldKey(text, &key_scratch_);
    h = key_hash_ != nullptr ? key_hash_(key_scratch_) : HashBytes(key_scratch_);
  }
  Append(FindOrAddText(text, ascii, h), key);
}

const std::vector<LookupGroup>& LookupTableBuilder::groups() {
  if (pending_.empty()) return groups_;
  // Counted first, so that each group's keys grow once.
  std::vector<uint32_t> counts(groups_.size(), 0);
  for (uint64_t p : pending_) ++counts[p >> 32];
  for (size_t g = 0; g < groups_.size(); ++g) groups_[g].keys.reserve(groups_[g].keys.size() + counts[g]);
  for (uint64_t p : pending_) groups_[p >> 32].keys.push_back(static_cast<uint32_t>(p));
  pending_.clear();
  return groups_;
}

namespace {

// The first field of a wanted hash in one record.
struct Hit {
  uint16_t kind;
  int32_t integer;
  std::string_view text;
};

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Steps over the record form at *at (moving it past the form), keeping for
// each wanted hash the first field that carries it; nothing is copied. The
// same checks as VisitRecord, on bare pointers.
CodecStatus ScanRecord(const uint8_t** at, const uint8_t* end, const uint32_t* wanted, size_t n, uint64_t filter,
                       Hit* hits) {
  for (size_t i = 0; i < n; ++i) hits[i].kind = kKindNoValue;
  const uint8_t* p = *at;
  auto left = [&p, end] { return static_cast<size_t>(end - p); };
  if (left() < 4) return CodecStatus::kTruncated;
  const uint32_t count = Load32(p);
  p += 4;
  for (uint32_t f = 0; f < count; ++f) {
    if (left() < 6) return CodecStatus::kTruncated;
    const uint32_t hash = Load32(p);
    const uint16_t kind = Load16(p + 4);
    p += 6;
    int32_t value = 0;
    std::string_view text;
    if (kind == kKindInteger) {
      if (left() < 4) return CodecStatus::kTruncated;
      value = static_cast<int32_t>(Load32(p));
      p += 4;
    } else if (kind == kKindText) {
      if (left() < 1) return CodecStatus::kTruncated;
      size_t length = *p++;
      if (length == 0xFF) {
        if (left() < 2) return CodecStatus::kTruncated;
        length = Load16(p);
        p += 2;
        if (length == 0xFFFF) {
          if (left() < 4) return CodecStatus::kTruncated;
          length = Load32(p);
          p += 4;
        }
      }
      if (left() < length) return CodecStatus::kTruncated;
      text = std::string_view(reinterpret_cast<const char*>(p), length);
      p += length;
    } else {
      return CodecStatus::kBadKind;
    }
    if ((filter >> (hash & 63) & 1) == 0) continue;  // most fields are not wanted
    for (size_t i = 0; i < n; ++i) {
      if (wanted[i] == hash && hits[i].kind == kKindNoValue) hits[i] = Hit{kind, value, text};
    }
  }
  *at = p;
  return CodecStatus::kOk;
}

}  // namespace

CodecStatus AddBucketToLookups(std::string_view bucket, std::vector<LookupTableBuilder>* builders) {
  uint32_t count;
  CodecStatus s = DecodeBucketHead(bucket, &count);
  if (!Ok(s)) return s;
  if ((bucket.size() - kBucketHeadSize) / kDirectoryEntrySize < count) return CodecStatus::kTruncated;
  ByteReader directory(bucket.substr(kBucketHeadSize, size_t{count} * kDirectoryEntrySize));
  const auto* bytes = reinterpret_cast<const uint8_t*>(bucket.data());
  const uint8_t* record = bytes + kBucketHeadSize + size_t{count} * kDirectoryEntrySize;
  const uint8_t* end = bytes + bucket.size();
  const size_t n = builders->size();
  std::vector<uint32_t> wanted(n);
  uint64_t filter = 0;  // bit (hash % 64) of each wanted hash
  for (size_t i = 0; i < n; ++i) {
    wanted[i] = (*builders)[i].hash();
    filter |= uint64_t{1} << (wanted[i] & 63);
  }
  std::vector<Hit> hits(n);
  std::string converted;  // a text of an older program, as UTF-8
  for (uint32_t r = 0; r < count; ++r) {
    uint32_t id = 0;
    directory.ReadU32(&id);
    directory.Skip(kDirectoryEntrySize - 4);
    s = ScanRecord(&record, end, wanted.data(), n, filter, hits.data());
    if (!Ok(s)) return s;
    for (size_t i = 0; i < n; ++i) {
      LookupTableBuilder& b = (*builders)[i];
      switch (hits[i].kind) {
        case kKindInteger: b.AddInteger(id, hits[i].integer); break;
        case kKindText: b.AddText(id, StoredTextAsUtf8(hits[i].text, &converted)); break;
        default: b.AddNoValue(id); break;
      }
    }
  }
  return CodecStatus::kOk;
}

namespace {

// Writes a table (encoded current) into an empty stream. The time stamp
// goes in last, so that a table cut short by a crash is never taken for a
// current one.
HRESULT WriteEncodedTable(vantrel::storage::Stream* stream, std::string table) {
  const uint32_t time_stamp = Load32(reinterpret_cast<const uint8_t*>(table.data()));
  PatchU32(&table, 0, ~time_stamp);
  uint32_t written = 0;
  HRESULT hr = stream->Write(table.data(), static_cast<uint32_t>(table.size()), &written);
  if (FAILED(hr)) return hr;
  if (written != table.size()) return E_FAIL;
  PatchU32(&table, 0, time_stamp);
  hr = stream->Seek(0, vantrel::storage::SeekOrigin::Set, nullptr);
  if (SUCCEEDED(hr)) hr = stream->Write(table.data(), 4, &written);
  return hr;
}

HRESULT WriteTable(vantrel::storage::Stream* stream, uint32_t time_stamp,
                   const std::vector<LookupGroup>& groups) {
  std::string table;
  EncodeLookupTable(time_stamp, groups, &table);
  return WriteEncodedTable(stream, std::move(table));
}

}  // namespace

HRESULT RebuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names, bool with_disc_list) {
  std::vector<LookupTableBuilder> builders;
  std::vector<StreamPtr> streams;
  for (const std::u16string& name : names) {
    builders.emplace_back(FieldHash(vantrel::text::Utf16ToUtf8(name)));
    StreamPtr stream;
    HRESULT hr = file->root()->CreateStream(kLookupPrefix + name, &stream);
    if (FAILED(hr)) return hr;
    streams.push_back(std::move(stream));
  }
  DiscListBuilder list;
  HRESULT hr = file->VisitBuckets([&](const std::u16string&, std::string_view bytes) {
    if (with_disc_list && !list.AddBucket(bytes)) return E_FAIL;
    return Ok(AddBucketToLookups(bytes, &builders)) ? S_OK : E_FAIL;
  });
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < builders.size(); ++i) {
    hr = WriteTable(streams[i].get(), file->time_stamp(), builders[i].groups());
    if (FAILED(hr)) return hr;
  }
  if (with_disc_list) {
    // A cache of the pages: a list that cannot be written stays stale.
    std::string encoded;
    list.Encode(file->time_stamp(), &encoded);
    StoreStampedStream(file, kDiscListStream, encoded);
  }
  return S_OK;
}

HRESULT StoreLookupTable(CatalogueFile* file, const std::u16string& name,
                         const std::vector<LookupGroup>& groups) {
  StreamPtr stream;
  HRESULT hr = file->root()->CreateStream(kLookupPrefix + name, &stream);
  return FAILED(hr) ? hr : WriteTable(stream.get(), file->time_stamp(), groups);
}

HRESULT BuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names,
                          std::vector<std::string>* tables, std::string* disc_list) {
  std::vector<LookupTableBuilder> builders;
  for (const std::u16string& name : names) builders.emplace_back(FieldHash(vantrel::text::Utf16ToUtf8(name)));
  DiscListBuilder list;
  HRESULT hr = file->VisitBucketsAsSeen([&builders, &list, disc_list](std::string_view bytes) {
    if (disc_list && !list.AddBucket(bytes)) return E_FAIL;
    return Ok(AddBucketToLookups(bytes, &builders)) ? S_OK : E_FAIL;
  });
  if (FAILED(hr)) return hr;
  tables->resize(builders.size());
  for (size_t i = 0; i < builders.size(); ++i) EncodeLookupTable(file->time_stamp(), builders[i].groups(), &(*tables)[i]);
  if (disc_list) list.Encode(file->time_stamp(), disc_list);
  return S_OK;
}

HRESULT StoreStampedStream(CatalogueFile* file, const std::u16string& stream_name, const std::string& bytes) {
  if (bytes.size() < 4) return E_INVALIDARG;
  StreamPtr stream;
  HRESULT hr = file->root()->CreateStream(stream_name, &stream);
  return FAILED(hr) ? hr : WriteEncodedTable(stream.get(), bytes);
}

}  // namespace rekka
