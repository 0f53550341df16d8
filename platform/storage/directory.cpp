#include "platform/storage/directory.h"

#include <algorithm>
#include <cstring>

namespace vantrel::storage {

using cfb::kDirEntriesPerSector;
using cfb::kDirEntrySize;
using cfb::kSectorSize;

HRESULT Directory::Load(uint32_t first_sector) {
  if (HRESULT hr = fat_->Chain(first_sector, cfb::kMaxRegularSector, &sectors_); FAILED(hr)) return hr;
  if (sectors_.empty()) return STG_E_DOCFILECORRUPT;
  raw_.assign(sectors_.size() * kSectorSize, 0);
  // Read runs of consecutive sectors at once.
  for (size_t i = 0; i < sectors_.size();) {
    size_t run = 1;
    while (i + run < sectors_.size() && sectors_[i + run] == sectors_[i] + run) ++run;
    if (HRESULT hr = file_->Read(cfb::SectorOffset(sectors_[i]), raw_.data() + i * kSectorSize, run * kSectorSize);
        FAILED(hr))
      return hr;
    i += run;
  }
  const size_t count = sectors_.size() * kDirEntriesPerSector;
  entries_.assign(count, {});
  bad_.assign(count, false);
  in_use_.assign(count, false);
  for (uint32_t id = 0; id < count; ++id) {
    if (FAILED(cfb::DecodeDirEntry(raw(id), &entries_[id]))) bad_[id] = true;
  }
  if (bad_[0] || entries_[0].type != static_cast<uint8_t>(cfb::EntryType::Root)) return STG_E_DOCFILECORRUPT;
  in_use_[0] = true;
  free_hint_ = 1;
  return S_OK;
}

void Directory::InitNew(uint32_t sector) {
  sectors_ = {sector};
  raw_.assign(kSectorSize, 0);
  entries_.assign(kDirEntriesPerSector, {});
  bad_.assign(kDirEntriesPerSector, false);
  in_use_.assign(kDirEntriesPerSector, false);
  for (uint32_t id = 0; id < kDirEntriesPerSector; ++id) Clear(id);
  cfb::DirEntry root;
  root.name = u"Root Entry";
  root.type = static_cast<uint8_t>(cfb::EntryType::Root);
  root.color = cfb::kBlack;
  Set(0, root);
  in_use_[0] = true;
  free_hint_ = 1;
}

void Directory::Set(uint32_t id, const cfb::DirEntry& e) {
  entries_[id] = e;
  bad_[id] = false;
  cfb::PatchDirEntry(e, raw(id));
}

void Directory::Copy(uint32_t from, uint32_t to) {
  std::memcpy(raw(to), raw(from), kDirEntrySize);
  entries_[to] = entries_[from];
  bad_[to] = bad_[from];
}

void Directory::Clear(uint32_t id) {
  cfb::EncodeUnusedEntry(raw(id));
  entries_[id] = cfb::DirEntry{};
  entries_[id].type = static_cast<uint8_t>(cfb::EntryType::Unused);
  bad_[id] = false;
}

HRESULT Directory::Write(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> done;
  for (uint32_t id : ids) {
    const uint32_t index = id / kDirEntriesPerSector;
    if (std::find(done.begin(), done.end(), index) != done.end()) continue;
    done.push_back(index);
    if (HRESULT hr = file_->Write(cfb::SectorOffset(sectors_[index]), raw_.data() + static_cast<size_t>(index) * kSectorSize,
                                  kSectorSize);
        FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT Directory::Allocate(uint32_t count, std::vector<uint32_t>* out) {
  out->clear();
  uint32_t id = free_hint_;
  while (out->size() < count) {
    if (id >= size()) {
      const uint32_t missing = count - static_cast<uint32_t>(out->size());
      if (HRESULT hr = Grow((missing + kDirEntriesPerSector - 1) / kDirEntriesPerSector); FAILED(hr)) return hr;
    }
    if (!in_use_[id]) {
      in_use_[id] = true;
      Clear(id);
      out->push_back(id);
    }
    ++id;
  }
  free_hint_ = id;
  return S_OK;
}

HRESULT Directory::Grow(uint32_t count) {
  std::vector<uint32_t> added;
  if (HRESULT hr = fat_->Allocate(count, &added); FAILED(hr)) return hr;
  const size_t old_entries = entries_.size();
  raw_.resize(raw_.size() + static_cast<size_t>(count) * kSectorSize);
  entries_.resize(old_entries + static_cast<size_t>(count) * kDirEntriesPerSector);
  bad_.resize(entries_.size(), false);
  in_use_.resize(entries_.size(), false);
  for (size_t id = old_entries; id < entries_.size(); ++id) Clear(static_cast<uint32_t>(id));
  for (size_t i = 0; i < added.size(); ++i) {
    const uint8_t* bytes = raw_.data() + (sectors_.size() + i) * kSectorSize;
    if (HRESULT hr = file_->Write(cfb::SectorOffset(added[i]), bytes, kSectorSize); FAILED(hr)) return hr;
  }
  const uint32_t last = sectors_.back();
  if (HRESULT hr = fat_->Set(last, added.front()); FAILED(hr)) return hr;
  if (HRESULT hr = fat_->Flush(cfb::kNoEntry, last); FAILED(hr)) return hr;
  sectors_.insert(sectors_.end(), added.begin(), added.end());
  return S_OK;
}

}  // namespace vantrel::storage
