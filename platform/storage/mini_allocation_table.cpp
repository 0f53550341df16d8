#include "platform/storage/mini_allocation_table.h"

#include <algorithm>
#include <array>

namespace vantrel::storage {

using cfb::kEndOfChain;
using cfb::kFatEntriesPerSector;
using cfb::kFreeSector;
using cfb::kSectorSize;

HRESULT MiniAllocationTable::Load() {
  if (loaded_) return load_result_;
  loaded_ = true;
  sectors_.clear();
  entries_.clear();
  if (header_->first_mini_fat_sector != kEndOfChain && header_->num_mini_fat_sectors != 0) {
    load_result_ = fat_->Chain(header_->first_mini_fat_sector, header_->num_mini_fat_sectors, &sectors_);
    if (FAILED(load_result_)) return load_result_;
  }
  entries_.assign(sectors_.size() * kFatEntriesPerSector, kFreeSector);
  sector_loaded_.assign(sectors_.size(), false);
  return load_result_;
}

HRESULT MiniAllocationTable::LoadSector(uint32_t index) {
  if (sector_loaded_[index]) return S_OK;
  constexpr uint32_t kMaxRun = 64;
  uint32_t run = 1;
  while (run < kMaxRun && index + run < sectors_.size() && !sector_loaded_[index + run] &&
         sectors_[index + run] == sectors_[index] + run)
    ++run;
  std::vector<uint8_t> raw(static_cast<size_t>(run) * kSectorSize);
  if (HRESULT hr = file_->Read(cfb::SectorOffset(sectors_[index]), raw.data(), raw.size()); FAILED(hr)) return hr;
  for (uint32_t k = 0; k < run; ++k) {
    for (uint32_t j = 0; j < kFatEntriesPerSector; ++j)
      entries_[static_cast<size_t>(index + k) * kFatEntriesPerSector + j] =
          cfb::Get32(raw.data() + static_cast<size_t>(k) * kSectorSize + 4 * j);
    sector_loaded_[index + k] = true;
    ++loaded_count_;
  }
  return S_OK;
}

HRESULT MiniAllocationTable::Entry(uint32_t unit, uint32_t* value) {
  if (unit >= entries_.size()) return STG_E_DOCFILECORRUPT;
  if (HRESULT hr = LoadSector(unit / kFatEntriesPerSector); FAILED(hr)) return hr;
  *value = entries_[unit];
  return S_OK;
}

HRESULT MiniAllocationTable::Chain(uint32_t start, uint64_t limit, uint64_t unit_limit,
                                   std::vector<uint32_t>* out) {
  out->clear();
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  const uint64_t units = std::min<uint64_t>(unit_limit, entries_.size());
  if (limit > units) limit = units + 1;
  uint32_t s = start;
  while (s != kEndOfChain && out->size() < limit) {
    if (s >= units) return STG_E_DOCFILECORRUPT;
    out->push_back(s);
    if (HRESULT hr = Entry(s, &s); FAILED(hr)) return hr;
  }
  std::vector<uint32_t> sorted(*out);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT MiniAllocationTable::BuildFreeIndex() {
  if (indexed_) return S_OK;
  free_.Clear();
  for (uint32_t i = 0; i < sectors_.size(); ++i) {
    if (HRESULT hr = LoadSector(i); FAILED(hr)) return hr;
  }
  for (size_t j = 0; j < entries_.size();) {
    if (entries_[j] != kFreeSector) {
      ++j;
      continue;
    }
    size_t end = j;
    while (end < entries_.size() && entries_[end] == kFreeSector) ++end;
    free_.AddRun(static_cast<uint32_t>(j), static_cast<uint32_t>(end - j));
    j = end;
  }
  indexed_ = true;
  return S_OK;
}

HRESULT MiniAllocationTable::Allocate(uint32_t count, std::vector<uint32_t>* out, uint32_t after, uint32_t end) {
  out->clear();
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  uint32_t near = after == cfb::kNoEntry ? FreeSpaceIndex::kNone : after;
  while (out->size() < count) {
    free_.Take(count - static_cast<uint32_t>(out->size()), near, end, out);
    if (out->size() < count) {
      if (HRESULT hr = Grow(); FAILED(hr)) return hr;
      if (!out->empty()) near = out->back();
    }
  }
  for (size_t i = 0; i < out->size(); ++i) {
    const uint32_t next = i + 1 < out->size() ? (*out)[i + 1] : kEndOfChain;
    if (HRESULT hr = Set((*out)[i], next); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MiniAllocationTable::Set(uint32_t unit, uint32_t value) {
  if (unit >= entries_.size()) return STG_E_DOCFILECORRUPT;
  if (HRESULT hr = LoadSector(unit / kFatEntriesPerSector); FAILED(hr)) return hr;
  entries_[unit] = value;
  dirty_.insert(unit / kFatEntriesPerSector);
  return S_OK;
}

HRESULT MiniAllocationTable::Free(const std::vector<uint32_t>& units, size_t from) {
  for (size_t i = from; i < units.size(); ++i) {
    uint32_t old = 0;
    if (HRESULT hr = Entry(units[i], &old); FAILED(hr)) return hr;
    if (old == kFreeSector) continue;  // a damaged file may list it twice
    if (HRESULT hr = Set(units[i], kFreeSector); FAILED(hr)) return hr;
    if (indexed_) free_.Add(units[i]);
  }
  return S_OK;
}

HRESULT MiniAllocationTable::UsedExtent(uint64_t* units) {
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  const auto end = static_cast<uint32_t>(entries_.size());
  const uint32_t tail = free_.TailStart(end);
  *units = tail == FreeSpaceIndex::kNone ? end : tail;
  return S_OK;
}

HRESULT MiniAllocationTable::CountFree(uint32_t end, uint64_t* free) {
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  *free = free_.FreeBelow(end);
  return S_OK;
}

HRESULT MiniAllocationTable::WriteSector(uint32_t index) {
  std::array<uint8_t, kSectorSize> raw{};
  for (uint32_t j = 0; j < kFatEntriesPerSector; ++j)
    cfb::Put32(raw.data() + 4 * j, entries_[static_cast<size_t>(index) * kFatEntriesPerSector + j]);
  return file_->Write(cfb::SectorOffset(sectors_[index]), raw.data(), raw.size());
}

HRESULT MiniAllocationTable::Flush(uint32_t first_entry, uint32_t last_entry) {
  const uint32_t first = first_entry == cfb::kNoEntry ? cfb::kNoEntry : first_entry / kFatEntriesPerSector;
  const uint32_t last = last_entry == cfb::kNoEntry ? cfb::kNoEntry : last_entry / kFatEntriesPerSector;
  if (first != cfb::kNoEntry && dirty_.count(first) != 0 && first != last) {
    if (HRESULT hr = WriteSector(first); FAILED(hr)) return hr;
    dirty_.erase(first);
  }
  for (uint32_t index : dirty_) {
    if (index == last) continue;
    if (HRESULT hr = WriteSector(index); FAILED(hr)) return hr;
  }
  if (last != cfb::kNoEntry && dirty_.count(last) != 0) {
    if (HRESULT hr = WriteSector(last); FAILED(hr)) return hr;
  }
  dirty_.clear();
  return S_OK;
}

HRESULT MiniAllocationTable::WriteHeader() {
  std::array<uint8_t, kSectorSize> raw{};
  cfb::EncodeHeader(*header_, raw.data());
  return file_->Write(0, raw.data(), raw.size());
}

HRESULT MiniAllocationTable::Grow() {
  std::vector<uint32_t> added;
  const uint32_t after = sectors_.empty() ? cfb::kNoEntry : sectors_.back();
  if (HRESULT hr = fat_->Allocate(1, &added, after); FAILED(hr)) return hr;
  const uint32_t sector = added.front();
  const auto first_new = static_cast<uint32_t>(entries_.size());
  sectors_.push_back(sector);
  sector_loaded_.push_back(true);
  entries_.resize(entries_.size() + kFatEntriesPerSector, kFreeSector);
  if (indexed_) free_.AddRun(first_new, kFatEntriesPerSector);
  if (HRESULT hr = WriteSector(static_cast<uint32_t>(sectors_.size() - 1)); FAILED(hr)) return hr;
  if (sectors_.size() == 1) {
    if (HRESULT hr = fat_->Flush(); FAILED(hr)) return hr;
    header_->first_mini_fat_sector = sector;
  } else {
    const uint32_t previous = sectors_[sectors_.size() - 2];
    if (HRESULT hr = fat_->Set(previous, sector); FAILED(hr)) return hr;
    if (HRESULT hr = fat_->Flush(sector, previous); FAILED(hr)) return hr;
  }
  header_->num_mini_fat_sectors = static_cast<uint32_t>(sectors_.size());
  return WriteHeader();
}

// The header's count goes first: a crash then leaves the dropped sectors
// allocated but unreferenced, never referenced but free.
HRESULT MiniAllocationTable::CutAt(uint64_t units) {
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  const size_t keep = static_cast<size_t>((units + kFatEntriesPerSector - 1) / kFatEntriesPerSector);
  if (keep >= sectors_.size()) return S_OK;
  // Entries past the cut stay free in the kept last sector.
  std::vector<uint32_t> dropped(sectors_.begin() + static_cast<std::ptrdiff_t>(keep), sectors_.end());
  for (uint32_t index = static_cast<uint32_t>(keep); index < sectors_.size(); ++index) dirty_.erase(index);
  sectors_.resize(keep);
  sector_loaded_.resize(keep);
  entries_.resize(keep * kFatEntriesPerSector);
  free_.CutAt(static_cast<uint32_t>(entries_.size()));
  header_->num_mini_fat_sectors = static_cast<uint32_t>(keep);
  if (keep == 0) header_->first_mini_fat_sector = kEndOfChain;
  if (HRESULT hr = WriteHeader(); FAILED(hr)) return hr;
  if (keep > 0) {
    if (HRESULT hr = fat_->Set(sectors_.back(), kEndOfChain); FAILED(hr)) return hr;
  }
  if (HRESULT hr = fat_->Free(dropped); FAILED(hr)) return hr;
  return fat_->Flush();
}

}  // namespace vantrel::storage
