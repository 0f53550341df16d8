#include "platform/storage/allocation_table.h"

#include <algorithm>
#include <array>

#include "platform/storage/chain_walk.h"

namespace vantrel::storage {

using cfb::kEndOfChain;
using cfb::kFatEntriesPerSector;
using cfb::kFreeSector;
using cfb::kSectorSize;

namespace {

void EncodeEntries(const uint32_t* entries, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) cfb::Put32(out + 4 * i, entries[i]);
}

}  // namespace

void AllocationTable::InitNew() {
  fat_sectors_ = {0};
  difat_sectors_.clear();
  next_difat_ = kEndOfChain;
  difat_damage_ = S_OK;
  blocks_.clear();
  auto block = std::make_unique<Block>();
  block->fill(kFreeSector);
  (*block)[0] = cfb::kFatSector;
  blocks_.push_back(std::move(block));
  free_.Clear();
  indexed_ = false;
}

HRESULT AllocationTable::Load() {
  const uint32_t sectors = file_->sector_count();
  const uint32_t count = header_->num_fat_sectors;
  if (count == 0 || count > sectors) return STG_E_DOCFILECORRUPT;
  fat_sectors_.clear();
  difat_sectors_.clear();
  for (uint32_t i = 0; i < count && i < cfb::kHeaderDifatEntries; ++i) {
    if (header_->difat[i] >= sectors) return STG_E_DOCFILECORRUPT;
    fat_sectors_.push_back(header_->difat[i]);
  }
  next_difat_ = header_->first_difat_sector;
  difat_damage_ = S_OK;
  blocks_.clear();
  blocks_.resize(count);
  free_.Clear();
  indexed_ = false;
  return S_OK;
}

HRESULT AllocationTable::ListFatSectors(uint32_t index) {
  const uint32_t sectors = file_->sector_count();
  std::array<uint8_t, kSectorSize> raw{};
  while (fat_sectors_.size() <= index && fat_sectors_.size() < blocks_.size()) {
    if (FAILED(difat_damage_)) return difat_damage_;
    // A DIFAT chain can hold no more sectors than the file.
    const uint32_t next = next_difat_;
    if (next >= sectors || difat_sectors_.size() >= sectors ||
        std::find(difat_sectors_.begin(), difat_sectors_.end(), next) != difat_sectors_.end())
      return difat_damage_ = STG_E_DOCFILECORRUPT;
    if (HRESULT hr = file_->Read(cfb::SectorOffset(next), raw.data(), raw.size()); FAILED(hr)) return hr;
    std::vector<uint32_t> listed;
    for (uint32_t j = 0; j < cfb::kDifatEntriesPerSector && fat_sectors_.size() + listed.size() < blocks_.size(); ++j) {
      const uint32_t s = cfb::Get32(raw.data() + 4 * j);
      if (s >= sectors) return difat_damage_ = STG_E_DOCFILECORRUPT;
      listed.push_back(s);
    }
    difat_sectors_.push_back(next);
    fat_sectors_.insert(fat_sectors_.end(), listed.begin(), listed.end());
    next_difat_ = cfb::Get32(raw.data() + 4 * cfb::kDifatEntriesPerSector);
  }
  return S_OK;
}

HRESULT AllocationTable::LoadBlocks(uint32_t first, uint32_t count) {
  std::vector<uint8_t> raw(static_cast<size_t>(count) * kSectorSize);
  if (HRESULT hr = file_->Read(cfb::SectorOffset(fat_sectors_[first]), raw.data(), raw.size()); FAILED(hr))
    return hr;
  for (uint32_t k = 0; k < count; ++k) {
    auto block = std::make_unique<Block>();
    for (uint32_t j = 0; j < kFatEntriesPerSector; ++j)
      (*block)[j] = cfb::Get32(raw.data() + static_cast<size_t>(k) * kSectorSize + 4 * j);
    blocks_[first + k] = std::move(block);
    ++loaded_count_;
  }
  return S_OK;
}

HRESULT AllocationTable::GetBlock(uint32_t index, Block** out, uint32_t max_run) {
  if (index >= blocks_.size()) return STG_E_DOCFILECORRUPT;
  if (!blocks_[index]) {
    if (HRESULT hr = ListFatSectors(index); FAILED(hr)) return hr;
    // Read a run of FAT sectors that lie next to each other in one go.
    uint32_t run = 1;
    while (run < max_run && index + run < fat_sectors_.size() && !blocks_[index + run] &&
           fat_sectors_[index + run] == fat_sectors_[index] + run)
      ++run;
    if (HRESULT hr = LoadBlocks(index, run); FAILED(hr)) return hr;
  }
  *out = blocks_[index].get();
  return S_OK;
}

HRESULT AllocationTable::Get(uint32_t sector, uint32_t* value) {
  Block* block = nullptr;
  if (HRESULT hr = GetBlock(sector / kFatEntriesPerSector, &block); FAILED(hr)) return hr;
  *value = (*block)[sector % kFatEntriesPerSector];
  return S_OK;
}

HRESULT AllocationTable::Set(uint32_t sector, uint32_t value) {
  Block* block = nullptr;
  if (HRESULT hr = GetBlock(sector / kFatEntriesPerSector, &block); FAILED(hr)) return hr;
  (*block)[sector % kFatEntriesPerSector] = value;
  dirty_.insert(sector / kFatEntriesPerSector);
  return S_OK;
}

HRESULT AllocationTable::Chain(uint32_t start, uint64_t limit, std::vector<uint32_t>* out) {
  const uint64_t sectors = std::min<uint64_t>(file_->sector_count(), coverage());
  return WalkChain(start, limit, sectors, [this](uint32_t sector, const uint32_t** entries) {
    Block* block = nullptr;
    HRESULT hr = GetBlock(sector / kFatEntriesPerSector, &block);
    if (SUCCEEDED(hr)) *entries = block->data();
    return hr;
  }, out);
}

HRESULT AllocationTable::BuildFreeIndex() {
  if (indexed_) return S_OK;
  free_.Clear();
  for (uint32_t b = 0; b < blocks_.size(); ++b) {
    Block* block = nullptr;
    if (HRESULT hr = GetBlock(b, &block, kScanRun); FAILED(hr)) return hr;
    const uint32_t base = b * kFatEntriesPerSector;
    for (uint32_t j = 0; j < kFatEntriesPerSector;) {
      if ((*block)[j] != kFreeSector) {
        ++j;
        continue;
      }
      uint32_t end = j;
      while (end < kFatEntriesPerSector && (*block)[end] == kFreeSector) ++end;
      free_.AddRun(base + j, end - j);
      j = end;
    }
  }
  indexed_ = true;
  return S_OK;
}

HRESULT AllocationTable::CountFree(uint32_t end, uint64_t* free) {
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  *free = free_.FreeBelow(end);
  return S_OK;
}

HRESULT AllocationTable::Allocate(uint32_t count, std::vector<uint32_t>* out, uint32_t after) {
  out->clear();
  out->reserve(count);
  if (HRESULT hr = BuildFreeIndex(); FAILED(hr)) return hr;
  uint32_t near = after == cfb::kNoEntry ? FreeSpaceIndex::kNone : after;
  while (out->size() < count) {
    const size_t before = out->size();
    free_.Take(count - static_cast<uint32_t>(before), near, file_->sector_count(), out);
    for (size_t i = before; i < out->size(); ++i) {
      if ((*out)[i] >= cfb::kMaxRegularSector - 2) return STG_E_MEDIUMFULL;
    }
    if (out->size() < count) {
      if (HRESULT hr = Grow(); FAILED(hr)) return hr;
      // Carry on right after what was taken, so the run goes on in new space.
      if (!out->empty()) near = out->back();
    }
  }
  for (size_t i = 0; i < out->size(); ++i) {
    const uint32_t next = i + 1 < out->size() ? (*out)[i + 1] : kEndOfChain;
    if (HRESULT hr = Set((*out)[i], next); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AllocationTable::Free(const std::vector<uint32_t>& sectors, size_t from) {
  for (size_t i = from; i < sectors.size(); ++i) {
    uint32_t old = 0;
    if (HRESULT hr = Get(sectors[i], &old); FAILED(hr)) return hr;
    if (old == kFreeSector) continue;  // a damaged file may list it twice
    if (HRESULT hr = Set(sectors[i], kFreeSector); FAILED(hr)) return hr;
    if (indexed_) free_.Add(sectors[i]);
  }
  return S_OK;
}

HRESULT AllocationTable::WriteBlock(uint32_t index) {
  std::array<uint8_t, kSectorSize> raw{};
  EncodeEntries(blocks_[index]->data(), kFatEntriesPerSector, raw.data());
  return file_->Write(cfb::SectorOffset(fat_sectors_[index]), raw.data(), raw.size());
}

HRESULT AllocationTable::Flush(uint32_t first_entry, uint32_t last_entry) {
  const uint32_t first = first_entry == cfb::kNoEntry ? cfb::kNoEntry : first_entry / kFatEntriesPerSector;
  const uint32_t last = last_entry == cfb::kNoEntry ? cfb::kNoEntry : last_entry / kFatEntriesPerSector;
  if (first != cfb::kNoEntry && dirty_.count(first) != 0 && first != last) {
    if (HRESULT hr = WriteBlock(first); FAILED(hr)) return hr;
    dirty_.erase(first);
  }
  for (uint32_t index : dirty_) {
    if (index == last) continue;
    if (HRESULT hr = WriteBlock(index); FAILED(hr)) return hr;
  }
  if (last != cfb::kNoEntry && dirty_.count(last) != 0) {
    if (HRESULT hr = WriteBlock(last); FAILED(hr)) return hr;
  }
  dirty_.clear();
  return S_OK;
}

HRESULT AllocationTable::WriteHeader() {
  std::array<uint8_t, kSectorSize> raw{};
  cfb::EncodeHeader(*header_, raw.data());
  return file_->Write(0, raw.data(), raw.size());
}

// Adds kGrowBatch FAT sectors at once, at the first sectors the first of them
// covers (so it marks them itself, and data runs between FAT sectors stay
// long), followed by the DIFAT sectors the new count needs. Order: the new
// FAT sectors, the new DIFAT sectors, the link (and new entries) in the old
// last DIFAT sector, then the header with the new counts.
HRESULT AllocationTable::Grow() {
  constexpr uint32_t kGrowBatch = 8;
  // Growing rewrites the end of the DIFAT: all of it must be known.
  if (HRESULT hr = ListFatSectors(static_cast<uint32_t>(blocks_.size() - 1)); FAILED(hr)) return hr;
  const uint64_t n = fat_sectors_.size();
  const uint64_t base = n * kFatEntriesPerSector;
  auto difat_for = [](uint64_t fats) -> uint64_t {
    return fats <= cfb::kHeaderDifatEntries
               ? 0
               : (fats - cfb::kHeaderDifatEntries + cfb::kDifatEntriesPerSector - 1) / cfb::kDifatEntriesPerSector;
  };
  const uint64_t old_difat = difat_sectors_.size();
  const uint64_t new_difat = difat_for(n + kGrowBatch) > old_difat ? difat_for(n + kGrowBatch) - old_difat : 0;
  const uint64_t used = kGrowBatch + new_difat;
  if (base + used + 1 >= cfb::kMaxRegularSector) return STG_E_MEDIUMFULL;
  for (const auto* list : {&fat_sectors_, &difat_sectors_})
    for (uint32_t s : *list)
      if (s >= base && s < base + used) return STG_E_DOCFILECORRUPT;

  std::vector<uint8_t> raw(static_cast<size_t>(kGrowBatch) * kSectorSize);
  for (uint32_t i = 0; i < kGrowBatch; ++i) {
    auto block = std::make_unique<Block>();
    block->fill(kFreeSector);
    if (i == 0) {
      for (uint32_t j = 0; j < kGrowBatch; ++j) (*block)[j] = cfb::kFatSector;
      for (uint32_t j = 0; j < new_difat; ++j) (*block)[kGrowBatch + j] = cfb::kDifatSector;
    }
    EncodeEntries(block->data(), kFatEntriesPerSector, raw.data() + static_cast<size_t>(i) * kSectorSize);
    fat_sectors_.push_back(static_cast<uint32_t>(base + i));
    blocks_.push_back(std::move(block));
  }
  if (HRESULT hr = file_->Write(cfb::SectorOffset(static_cast<uint32_t>(base)), raw.data(), raw.size()); FAILED(hr))
    return hr;
  for (uint64_t j = 0; j < new_difat; ++j) difat_sectors_.push_back(static_cast<uint32_t>(base + kGrowBatch + j));

  // DIFAT sector `k` lists FAT sectors 109 + 127k onwards.
  auto write_difat = [this](size_t k) {
    std::array<uint32_t, kFatEntriesPerSector> entries;
    entries.fill(kFreeSector);
    const size_t first = cfb::kHeaderDifatEntries + k * cfb::kDifatEntriesPerSector;
    for (size_t j = 0; j < cfb::kDifatEntriesPerSector && first + j < fat_sectors_.size(); ++j)
      entries[j] = fat_sectors_[first + j];
    entries[cfb::kDifatEntriesPerSector] = k + 1 < difat_sectors_.size() ? difat_sectors_[k + 1] : kEndOfChain;
    std::array<uint8_t, kSectorSize> bytes{};
    EncodeEntries(entries.data(), entries.size(), bytes.data());
    return file_->Write(cfb::SectorOffset(difat_sectors_[k]), bytes.data(), bytes.size());
  };
  for (uint64_t k = old_difat; k < difat_sectors_.size(); ++k) {
    if (HRESULT hr = write_difat(k); FAILED(hr)) return hr;
  }
  // The old last DIFAT sector gains entries, a link, or both.
  if (old_difat > 0 && n + kGrowBatch > cfb::kHeaderDifatEntries) {
    if (HRESULT hr = write_difat(old_difat - 1); FAILED(hr)) return hr;
  }
  for (uint64_t i = n; i < fat_sectors_.size() && i < cfb::kHeaderDifatEntries; ++i)
    header_->difat[i] = fat_sectors_[i];
  if (old_difat == 0 && !difat_sectors_.empty()) header_->first_difat_sector = difat_sectors_.front();
  header_->num_difat_sectors = static_cast<uint32_t>(difat_sectors_.size());
  header_->num_fat_sectors = static_cast<uint32_t>(fat_sectors_.size());
  if (indexed_) free_.AddRun(static_cast<uint32_t>(base + used), static_cast<uint32_t>(kGrowBatch * kFatEntriesPerSector - used));
  return WriteHeader();
}

}  // namespace vantrel::storage
