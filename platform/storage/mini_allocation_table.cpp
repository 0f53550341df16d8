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
  entries_.resize(sectors_.size() * kFatEntriesPerSector);
  std::array<uint8_t, kSectorSize> raw{};
  for (size_t i = 0; i < sectors_.size(); ++i) {
    load_result_ = file_->Read(cfb::SectorOffset(sectors_[i]), raw.data(), raw.size());
    if (FAILED(load_result_)) return load_result_;
    for (uint32_t j = 0; j < kFatEntriesPerSector; ++j)
      entries_[i * kFatEntriesPerSector + j] = cfb::Get32(raw.data() + 4 * j);
  }
  return load_result_;
}

HRESULT MiniAllocationTable::Chain(uint32_t start, uint64_t limit, uint64_t unit_limit,
                                   std::vector<uint32_t>* out) {
  out->clear();
  const uint64_t units = std::min<uint64_t>(unit_limit, entries_.size());
  if (limit > units) limit = units + 1;
  uint32_t s = start;
  while (s != kEndOfChain && out->size() < limit) {
    if (s >= units) return STG_E_DOCFILECORRUPT;
    out->push_back(s);
    s = entries_[s];
  }
  std::vector<uint32_t> sorted(*out);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT MiniAllocationTable::Allocate(uint32_t count, std::vector<uint32_t>* out) {
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  out->clear();
  uint64_t index = free_hint_;
  while (out->size() < count) {
    if (index >= entries_.size()) {
      if (HRESULT hr = Grow(); FAILED(hr)) return hr;
    }
    if (entries_[index] == kFreeSector) {
      entries_[index] = kEndOfChain;
      dirty_.insert(static_cast<uint32_t>(index / kFatEntriesPerSector));
      const auto unit = static_cast<uint32_t>(index);
      if (!out->empty()) {
        entries_[out->back()] = unit;
        dirty_.insert(out->back() / kFatEntriesPerSector);
      }
      out->push_back(unit);
    }
    ++index;
  }
  free_hint_ = index;
  return S_OK;
}

HRESULT MiniAllocationTable::Set(uint32_t unit, uint32_t value) {
  if (unit >= entries_.size()) return STG_E_DOCFILECORRUPT;
  entries_[unit] = value;
  dirty_.insert(unit / kFatEntriesPerSector);
  return S_OK;
}

HRESULT MiniAllocationTable::Free(const std::vector<uint32_t>& units, size_t from) {
  for (size_t i = from; i < units.size(); ++i) {
    if (HRESULT hr = Set(units[i], kFreeSector); FAILED(hr)) return hr;
    free_hint_ = std::min<uint64_t>(free_hint_, units[i]);
  }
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

HRESULT MiniAllocationTable::Grow() {
  std::vector<uint32_t> added;
  if (HRESULT hr = fat_->Allocate(1, &added); FAILED(hr)) return hr;
  const uint32_t sector = added.front();
  sectors_.push_back(sector);
  entries_.resize(entries_.size() + kFatEntriesPerSector, kFreeSector);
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
  std::array<uint8_t, kSectorSize> raw{};
  cfb::EncodeHeader(*header_, raw.data());
  return file_->Write(0, raw.data(), raw.size());
}

}  // namespace vantrel::storage
