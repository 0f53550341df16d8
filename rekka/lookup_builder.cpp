#include "rekka/lookup_builder.h"

#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/catalogue_file.h"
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
  }
  groups_[static_cast<size_t>(no_value_group_)].keys.push_back(key);
}

void LookupTableBuilder::AddInteger(uint32_t key, int32_t value) {
  if (value == 0) return AddNoValue(key);
  auto [it, fresh] = integer_groups_.try_emplace(value, static_cast<uint32_t>(groups_.size()));
  if (fresh) {
    LookupGroup& g = groups_.emplace_back();
    g.kind = kKindInteger;
    g.integer = value;
  }
  groups_[it->second].keys.push_back(key);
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

bool FoldedAsciiEquals(std::string_view text, const std::string& folded) {
  if (folded.size() != text.size() + 1 || folded[0] != 'a') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != folded[i + 1]) return false;
  }
  return true;
}

}  // namespace

uint32_t LookupTableBuilder::NewTextGroup(std::string_view text, std::string folded) {
  auto index = static_cast<uint32_t>(groups_.size());
  LookupGroup& g = groups_.emplace_back();
  g.kind = kKindText;
  g.text = std::string(text);
  folded_.resize(groups_.size());
  folded_[index] = std::move(folded);
  return index;
}

void LookupTableBuilder::AddText(uint32_t key, std::string_view text) {
  if (text.empty()) return AddNoValue(key);
  bool ascii = IsAscii(text);
  uint64_t h;
  if (ascii) {
    h = HashFoldedAscii(text);
  } else {
    CaseFoldKey(text, &key_scratch_);
    h = HashBytes(key_scratch_);
  }
  auto it = text_groups_.find(h);
  uint32_t group;
  if (it == text_groups_.end()) {
    if (ascii) CaseFoldKey(text, &key_scratch_);
    group = NewTextGroup(text, key_scratch_);
    text_groups_.emplace(h, group);
  } else if (ascii ? FoldedAsciiEquals(text, folded_[it->second])
                   : key_scratch_ == folded_[it->second]) {
    group = it->second;
  } else {
    if (ascii) CaseFoldKey(text, &key_scratch_);
    auto c = collided_.find(key_scratch_);
    if (c == collided_.end()) {
      group = NewTextGroup(text, key_scratch_);
      collided_.emplace(key_scratch_, group);
    } else {
      group = c->second;
    }
  }
  groups_[group].keys.push_back(key);
}

CodecStatus AddBucketToLookups(std::string_view bucket, std::vector<LookupTableBuilder>* builders) {
  std::vector<DirectoryEntry> entries;
  size_t offset = 0;
  CodecStatus s = DecodeBucketDirectory(bucket, &entries, &offset);
  if (!Ok(s)) return s;
  ByteReader r(bucket.substr(offset));
  // The first field of each wanted hash, per record.
  struct Hit {
    uint16_t kind;
    int32_t integer;
    std::string_view text;
  };
  std::vector<Hit> hits(builders->size());
  for (const DirectoryEntry& e : entries) {
    for (Hit& h : hits) h.kind = kKindNoValue;
    s = VisitRecord(&r, [&](uint32_t hash, uint16_t kind, int32_t value, std::string_view text) {
      for (size_t i = 0; i < hits.size(); ++i) {
        if ((*builders)[i].hash() == hash && hits[i].kind == kKindNoValue) {
          hits[i] = Hit{kind, value, text};
        }
      }
    });
    if (!Ok(s)) return s;
    for (size_t i = 0; i < hits.size(); ++i) {
      LookupTableBuilder& b = (*builders)[i];
      switch (hits[i].kind) {
        case kKindInteger: b.AddInteger(e.id, hits[i].integer); break;
        case kKindText: b.AddText(e.id, hits[i].text); break;
        default: b.AddNoValue(e.id); break;
      }
    }
  }
  return CodecStatus::kOk;
}

HRESULT RebuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names) {
  std::vector<LookupTableBuilder> builders;
  std::vector<StreamPtr> streams;
  for (const std::u16string& name : names) {
    builders.emplace_back(FieldHash(vantrel::text::Utf16ToUtf8(name)));
    StreamPtr stream;
    HRESULT hr = file->root()->CreateStream(kLookupPrefix + name, &stream);
    if (FAILED(hr)) return hr;
    streams.push_back(std::move(stream));
  }
  HRESULT hr = file->VisitBuckets([&builders](const std::u16string&, std::string_view bytes) {
    return Ok(AddBucketToLookups(bytes, &builders)) ? S_OK : E_FAIL;
  });
  if (FAILED(hr)) return hr;
  std::string table;
  for (size_t i = 0; i < builders.size(); ++i) {
    // The time stamp goes in last, so that a table cut short by a crash is
    // never taken for a current one.
    table.clear();
    EncodeLookupTable(~file->time_stamp(), builders[i].groups(), &table);
    uint32_t written = 0;
    hr = streams[i]->Write(table.data(), static_cast<uint32_t>(table.size()), &written);
    if (FAILED(hr)) return hr;
    if (written != table.size()) return E_FAIL;
    PatchU32(&table, 0, file->time_stamp());
    hr = streams[i]->Seek(0, vantrel::storage::SeekOrigin::Set, nullptr);
    if (SUCCEEDED(hr)) hr = streams[i]->Write(table.data(), 4, &written);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace rekka
