#include "rekka/bucket_form.h"

#include <cstdio>

#include "rekka/byte_io.h"
#include "rekka/record_form.h"

namespace rekka {

std::u16string BucketNameOfIndex(uint32_t index) {
  char name[8];
  std::snprintf(name, sizeof name, "%03X-", index & 0xFFFu);
  return std::u16string(name, name + 4);
}

std::u16string BucketName(uint32_t disc_id) { return BucketNameOfIndex(BucketIndex(disc_id)); }

bool IsBucketName(std::u16string_view name) { return name.size() == 4 && name[3] == u'-'; }

CodecStatus DecodeBucketHead(std::string_view head, uint32_t* count) {
  ByteReader r(head);
  uint32_t magic;
  if (!r.ReadU32(&magic) || !r.ReadU32(count)) return CodecStatus::kTruncated;
  if (magic != kBucketMagic) return CodecStatus::kBadMagic;
  return CodecStatus::kOk;
}

CodecStatus DecodeBucketDirectory(std::string_view bytes, std::vector<DirectoryEntry>* entries,
                                  size_t* records_offset) {
  entries->clear();
  uint32_t count;
  CodecStatus s = DecodeBucketHead(bytes, &count);
  if (!Ok(s)) return s;
  if ((bytes.size() - kBucketHeadSize) / kDirectoryEntrySize < count) {
    return CodecStatus::kTruncated;
  }
  ByteReader r(bytes.substr(kBucketHeadSize));
  entries->resize(count);
  for (DirectoryEntry& e : *entries) {
    r.ReadU32(&e.id);
    r.ReadU32(&e.in_use);
    r.ReadU32(&e.reserved1);
    r.ReadU32(&e.reserved2);
  }
  *records_offset = kBucketHeadSize + size_t{count} * kDirectoryEntrySize;
  return CodecStatus::kOk;
}

CodecStatus FindInBucket(std::string_view bytes, uint32_t key, std::string_view* form,
                         bool* found) {
  *found = false;
  uint32_t count;
  CodecStatus s = DecodeBucketHead(bytes, &count);
  if (!Ok(s)) return s;
  if ((bytes.size() - kBucketHeadSize) / kDirectoryEntrySize < count) {
    return CodecStatus::kTruncated;
  }
  ByteReader dir(bytes.substr(kBucketHeadSize));
  ByteReader records(bytes.substr(kBucketHeadSize + size_t{count} * kDirectoryEntrySize));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    dir.ReadU32(&id);
    dir.Skip(12);
    const char* start = records.position();
    s = SkipRecord(&records);
    if (!Ok(s)) return s;
    if (id == key) {
      *form = std::string_view(start, static_cast<size_t>(records.position() - start));
      *found = true;
      return CodecStatus::kOk;
    }
  }
  return CodecStatus::kOk;
}

BucketLookup::BucketLookup(std::string_view bytes) {
  uint32_t count = 0;
  head_ = DecodeBucketHead(bytes, &count);
  if (!Ok(head_)) return;
  if ((bytes.size() - kBucketHeadSize) / kDirectoryEntrySize < count) {
    head_ = CodecStatus::kTruncated;
    return;
  }
  ByteReader dir(bytes.substr(kBucketHeadSize));
  ByteReader records(bytes.substr(kBucketHeadSize + size_t{count} * kDirectoryEntrySize));
  first_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    dir.ReadU32(&id);
    dir.Skip(12);
    const char* start = records.position();
    beyond_ = SkipRecord(&records);
    if (!Ok(beyond_)) return;
    first_.try_emplace(id, start, static_cast<size_t>(records.position() - start));
  }
}

CodecStatus BucketLookup::Find(uint32_t key, std::string_view* form, bool* found) const {
  *found = false;
  if (!Ok(head_)) return head_;
  auto first = first_.find(key);
  if (first == first_.end()) return beyond_;
  *form = first->second;
  *found = true;
  return CodecStatus::kOk;
}

CodecStatus SplitBucket(std::string_view bytes, std::vector<StoredRecord>* records) {
  records->clear();
  std::vector<DirectoryEntry> entries;
  size_t offset = 0;
  CodecStatus s = DecodeBucketDirectory(bytes, &entries, &offset);
  if (!Ok(s)) return s;
  ByteReader r(bytes.substr(offset));
  records->reserve(entries.size());
  for (const DirectoryEntry& e : entries) {
    const char* start = r.position();
    s = SkipRecord(&r);
    if (!Ok(s)) {
      records->clear();
      return s;
    }
    records->push_back({e.id, std::string_view(start, static_cast<size_t>(r.position() - start))});
  }
  return CodecStatus::kOk;
}

void PutBucketDirectoryEntry(ByteWriter* w, uint32_t id) {
  w->PutU32(id);
  w->PutU32(1);
  w->PutU32(0);
  w->PutU32(0);
}

CodecStatus RewriteBucket(std::string_view bytes, bool exists, uint32_t key,
                          const std::string_view* new_form, BucketRewrite* out) {
  *out = BucketRewrite{};
  std::vector<StoredRecord> stored;
  if (exists) {
    std::vector<DirectoryEntry> entries;
    size_t offset;
    CodecStatus s = DecodeBucketDirectory(bytes, &entries, &offset);
    if (!Ok(s)) return s;
    for (const DirectoryEntry& e : entries) {
      if (!e.IsPlain()) return CodecStatus::kBadEntry;
    }
    s = SplitBucket(bytes, &stored);
    if (!Ok(s)) return s;
  }
  std::vector<const StoredRecord*> kept;
  kept.reserve(stored.size());
  size_t form_bytes = 0;
  for (const StoredRecord& r : stored) {
    if (r.id == key) {
      ++out->dropped;
      continue;
    }
    kept.push_back(&r);
    form_bytes += r.form.size();
  }
  out->kept = kept.size();
  size_t total = kept.size() + (new_form ? 1 : 0);
  out->content.reserve(kBucketHeadSize + total * kDirectoryEntrySize + form_bytes +
                       (new_form ? new_form->size() : 0));
  ByteWriter w(&out->content);
  w.PutU32(kBucketMagic);
  w.PutU32(static_cast<uint32_t>(total));
  for (const StoredRecord* r : kept) PutBucketDirectoryEntry(&w, r->id);
  if (new_form) PutBucketDirectoryEntry(&w, key);
  for (const StoredRecord* r : kept) w.PutBytes(r->form);
  if (new_form) w.PutBytes(*new_form);
  // A save that keeps nothing leaves older bytes after the new end; a delete
  // always cuts.
  out->cut = new_form ? !kept.empty() : true;
  return CodecStatus::kOk;
}

}  // namespace rekka
