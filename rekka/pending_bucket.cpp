#include "rekka/pending_bucket.h"

#include "rekka/bucket_form.h"
#include "rekka/byte_io.h"
#include "rekka/record_form.h"

namespace rekka {

namespace {

// What one changed disc costs beside its record: its node in the map of
// changes and its entry in the list of saves.
constexpr size_t kChangeCost = 64;
constexpr size_t kSaveCost = sizeof(std::pair<uint32_t, uint64_t>);

}  // namespace

CodecStatus PendingBucket::Start(std::string stored, bool exists, bool cut, PendingBucket* out) {
  *out = PendingBucket{};
  out->cut_ = cut;
  if (!exists) return CodecStatus::kOk;
  std::vector<DirectoryEntry> entries;
  size_t offset = 0;
  CodecStatus s = DecodeBucketDirectory(stored, &entries, &offset);
  if (!Ok(s)) return s;
  for (const DirectoryEntry& e : entries) {
    if (!e.IsPlain()) return CodecStatus::kBadEntry;
  }
  PendingBucket made;
  made.cut_ = cut;
  made.stored_records_.reserve(entries.size());
  made.first_stored_.reserve(entries.size());
  ByteReader r(std::string_view(stored).substr(offset));
  for (size_t i = 0; i < entries.size(); ++i) {
    const char* start = r.position();
    s = SkipRecord(&r);
    if (!Ok(s)) return s;
    made.stored_records_.push_back({entries[i].id, static_cast<size_t>(r.position() - start),
                                    static_cast<size_t>(start - stored.data())});
    ++made.first_stored_.try_emplace(entries[i].id, FirstCopy{i, 0}).first->second.copies;
  }
  made.live_ = entries.size();
  made.stored_ = std::move(stored);
  *out = std::move(made);
  return CodecStatus::kOk;
}

PendingBucket::Change* PendingBucket::Touch(uint32_t key) {
  auto [it, first] = changes_.try_emplace(key);
  if (first) {
    held_ += kChangeCost;
    auto stored = first_stored_.find(key);
    if (stored != first_stored_.end()) live_ -= stored->second.copies;
  } else if (it->second.saved) {
    --live_;
    held_ -= it->second.form.size();
  }
  return &it->second;
}

void PendingBucket::Save(uint32_t key, std::string_view form) {
  Change* change = Touch(key);
  change->order = ++order_;
  change->saved = true;
  change->form = std::string(form);
  held_ += form.size() + kSaveCost;
  saves_.emplace_back(key, order_);
  ++live_;
  cut_ = live_ > 1;
  // A disc saved again and again leaves stale entries behind.
  if (saves_.size() > 2 * changes_.size() + 64) DropStaleSaves();
}

void PendingBucket::Delete(uint32_t key) {
  Change* change = Touch(key);
  change->order = ++order_;
  change->saved = false;
  change->form = std::string();
  cut_ = true;
}

void PendingBucket::DropStaleSaves() {
  size_t kept = 0;
  for (const auto& save : saves_) {
    const Change& change = changes_.find(save.first)->second;
    if (change.saved && change.order == save.second) saves_[kept++] = save;
  }
  held_ -= (saves_.size() - kept) * kSaveCost;
  saves_.resize(kept);
}

bool PendingBucket::Find(uint32_t key, std::string_view* form) const {
  auto change = changes_.find(key);
  if (change != changes_.end()) {
    if (change->second.saved) *form = change->second.form;
    return change->second.saved;
  }
  auto stored = first_stored_.find(key);
  if (stored == first_stored_.end()) return false;
  const StoredAt& at = stored_records_[stored->second.index];
  *form = std::string_view(stored_).substr(at.offset, at.size);
  return true;
}

void PendingBucket::Write(std::string* content) const {
  content->clear();
  content->reserve(kBucketHeadSize + live_ * kDirectoryEntrySize + stored_.size() + held_);
  auto untouched = [this](const StoredAt& at) { return changes_.find(at.id) == changes_.end(); };
  auto last_save = [this](const std::pair<uint32_t, uint64_t>& save) -> const Change* {
    const Change& change = changes_.find(save.first)->second;
    return change.saved && change.order == save.second ? &change : nullptr;
  };
  ByteWriter w(content);
  w.PutU32(kBucketMagic);
  w.PutU32(static_cast<uint32_t>(live_));
  for (const StoredAt& at : stored_records_) {
    if (untouched(at)) PutBucketDirectoryEntry(&w, at.id);
  }
  for (const auto& save : saves_) {
    if (last_save(save)) PutBucketDirectoryEntry(&w, save.first);
  }
  const std::string_view stored = stored_;
  for (const StoredAt& at : stored_records_) {
    if (untouched(at)) w.PutBytes(stored.substr(at.offset, at.size));
  }
  for (const auto& save : saves_) {
    if (const Change* change = last_save(save)) w.PutBytes(change->form);
  }
}

}  // namespace rekka
