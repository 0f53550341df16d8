#include "platform/storage/mini_allocation_table.h"

#include <algorithm>
#include <array>

#include "platform/storage/chain_walk.h"

namespace vantrel::storage {

using cfb::kEndOfChain;
using cfb::kFatEntriesPerSector;
using cfb::kFreeSector;
using cfb::kSectorSize;

HRESULT MiniAllocationTable::Load() {
  if (loaded_) return load_result_;
  loaded_ = true;
  sectors_.clear();
  blocks_.clear();
  if (header_->first_mini_fat_sector != kEndOfChain && header_->num_mini_fat_sectors != 0) {
    load_result_ = fat_->Chain(header_->first_mini_fat_sector, header_->num_mini_fat_sectors, &sectors_);
    if (FAILED(load_result_)) {
      sectors_.clear();
      return load_result_;
    }
  }
  blocks_.resize(sectors_.size());
  return load_result_;
}

HRESULT MiniAllocationTable::LoadSector(uint32_t index, uint32_t max_run) {
  if (blocks_[index]) return S_OK;
  uint32_t run = 1;
  while (run < max_run && index + run < sectors_.size() && !blocks_[index + run] &&
         sectors_[index + run] == sectors_[index] + run)
    ++run;
  std::vector<uint8_t> raw(static_cast<size_t>(run) * kSectorSize);
  if (HRESULT hr = file_->Read(cfb::SectorOffset(sectors_[index]), raw.data(), raw.size()); FAILED(hr)) return hr;
  for (uint32_t k = 0; k < run; ++k) {
    auto block = std::make_unique<Block>();
    for (uint32_t j = 0; j < kFatEntriesPerSector; ++j)
      (*block)[j] = cfb::Get32(raw.data() + static_cast<size_t>(k) * kSectorSize + 4 * j);
    blocks_[index + k] = std::move(block);
    ++loaded_count_;
  }
  return S_OK;
}

HRESULT MiniAllocationTable::BlockOf(uint32_t unit, Block** out) {
  if (unit >= coverage()) return STG_E_DOCFILECORRUPT;
  const uint32_t index = unit / kFatEntriesPerSector;
  // A mini chain (a stream under 4096 bytes) has at most 64 entries, so a
  // lookup reads little beyond the table sector it needs.
  if (HRESULT hr = LoadSector(index, kLookupRun); FAILED(hr)) return hr;
  *out = blocks_[index].get();
  return S_OK;
}

HRESULT MiniAllocationTable::Entry(uint32_t unit, uint32_t* value) {
  Block* block = nullptr;
  if (HRESULT hr = BlockOf(unit, &block); FAILED(hr)) return hr;
  *value = (*block)[unit % kFatEntriesPerSector];
  return S_OK;
}

HRESULT MiniAllocationTable::Chain(uint32_t start, uint64_t limit, uint64_t unit_limit,
                                   std::vector<uint32_t>* out) {
  out->clear();
  if (HRESULT hr = Load(); FAILED(hr)) return hr;
  const uint64_t units = std::min<uint64_t>(unit_limit, coverage());
  return WalkChain(start, limit, units, [this](uint32_t unit, const uint32_t** entries) {
    Block* block = nullptr;
    HRESULT hr = BlockOf(unit, &block);
    if (SUCCEEDED(hr)) *entries = block->data();
    return hr;
  }, out);
}

HRESULT MiniAllocationTable::BuildFreeIndex() {
  if (indexed_) return S_OK;
  free_.Clear();
  for (uint32_t i = 0; i < sectors_.size(); ++i) {
    if (HRESULT hr = LoadSector(i, kScanRun); FAILED(hr)) return hr;
  }
  // Free runs go on across the table's sectors.
  uint64_t run_start = 0;
  bool in_run = false;
  for (uint32_t i = 0; i < blocks_.size(); ++i) {
    const uint64_t base = static_cast<uint64_t>(i) * kFatEntriesPerSector;
    for (uint32_t j = 0; j < kFatEntriesPerSector; ++j) {
      const bool free = (*blocks_[i])[j] == kFreeSector;
      if (free && !in_run) run_start = base + j;
      if (!free && in_run) free_.AddRun(static_cast<uint32_t>(run_start), static_cast<uint32_t>(base + j - run_start));
      in_run = free;
    }
  }
  if (in_run) free_.AddRun(static_cast<uint32_t>(run_start), static_cast<uint32_t>(coverage() - run_start));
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
  Block* block = nullptr;
  if (HRESULT hr = BlockOf(unit, &block); FAILED(hr)) return hr;
  (*block)[unit % kFatEntriesPerSector] = value;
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
  const auto end = static_cast<uint32_t>(coverage());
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
  const Block& block = *blocks_[index];
  for (uint32_t j = 0; j < kFatEntriesPerSector; ++j) cfb::Put32(raw.data() + 4 * j, block[j]);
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
  const auto first_new = static_cast<uint32_t>(coverage());
  sectors_.push_back(sector);
  auto block = std::make_unique<Block>();
  block->fill(kFreeSector);
  blocks_.push_back(std::move(block));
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
  blocks_.resize(keep);
  free_.CutAt(static_cast<uint32_t>(coverage()));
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
