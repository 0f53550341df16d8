#include "rekka/field_list.h"

#include <algorithm>

namespace rekka {

const FieldEntry* FieldList::Find(uint32_t hash) const {
  for (const FieldEntry& e : entries_) {
    if (e.hash == hash) return &e;
  }
  return nullptr;
}

FieldEntry* FieldList::FindMutable(uint32_t hash) {
  return const_cast<FieldEntry*>(Find(hash));
}

uint32_t FieldList::StoreText(std::string_view text) {
  auto offset = static_cast<uint32_t>(texts_.size());
  texts_.append(text);
  return offset;
}

void FieldList::PutInteger(uint32_t hash, int32_t value) {
  FieldEntry* e = FindMutable(hash);
  if (!e) return AppendInteger(hash, value);
  if (e->kind == kKindText) dead_text_bytes_ += e->text_size;
  *e = FieldEntry{hash, kKindInteger, value, 0, 0};
  CompactIfWasteful();
}

void FieldList::PutText(uint32_t hash, std::string_view text) {
  FieldEntry* e = FindMutable(hash);
  if (!e) return AppendText(hash, text);
  if (e->kind == kKindText) dead_text_bytes_ += e->text_size;
  uint32_t offset = StoreText(text);  // may move texts_, not entries_
  *e = FieldEntry{hash, kKindText, 0, offset, static_cast<uint32_t>(text.size())};
  CompactIfWasteful();
}

void FieldList::AppendInteger(uint32_t hash, int32_t value) {
  entries_.push_back(FieldEntry{hash, kKindInteger, value, 0, 0});
}

void FieldList::AppendText(uint32_t hash, std::string_view text) {
  uint32_t offset = StoreText(text);
  entries_.push_back(FieldEntry{hash, kKindText, 0, offset, static_cast<uint32_t>(text.size())});
}

bool FieldList::Delete(uint32_t hash) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [hash](const FieldEntry& e) { return e.hash == hash; });
  if (it == entries_.end()) return false;
  if (it->kind == kKindText) dead_text_bytes_ += it->text_size;
  entries_.erase(it);
  CompactIfWasteful();
  return true;
}

void FieldList::Clear() {
  entries_.clear();
  texts_.clear();
  dead_text_bytes_ = 0;
}

void FieldList::Reserve(size_t fields, size_t text_bytes) {
  entries_.reserve(fields);
  texts_.reserve(text_bytes);
}

// Replaced and deleted texts stay in the pool until they outweigh the live
// ones; then the pool is rewritten.
void FieldList::CompactIfWasteful() {
  if (dead_text_bytes_ < 4096 || dead_text_bytes_ * 2 < texts_.size()) return;
  std::string packed;
  packed.reserve(texts_.size() - dead_text_bytes_);
  for (FieldEntry& e : entries_) {
    if (e.kind != kKindText) continue;
    auto offset = static_cast<uint32_t>(packed.size());
    packed.append(texts_, e.text_offset, e.text_size);
    e.text_offset = offset;
  }
  texts_.swap(packed);
  dead_text_bytes_ = 0;
}

}  // namespace rekka
