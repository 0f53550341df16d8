/*
 * Walks a FAT chain one link per Step, driven by At, which steps until the position asked for is
 * known. next_ holds the link not yet followed, and damage_ keeps the first failure so that later
 * calls do not walk into it again. Append leaves next_ alone, so it fits only a complete chain.
 */
#include "platform/storage/lazy_chain.h"

#include <algorithm>

namespace vantrel::storage {

void LazyChain::Start(uint32_t first) {
  sectors_.clear();
  seen_.clear();
  next_ = first;
  damage_ = S_OK;
}

void LazyChain::StartKnown(const std::vector<uint32_t>& sectors) {
  Start(cfb::kEndOfChain);
  Append(sectors);
}

void LazyChain::Append(const std::vector<uint32_t>& sectors) {
  for (uint32_t s : sectors) {
    Seen(s);
    sectors_.push_back(s);
  }
}

uint64_t LazyChain::SectorLimit() const {
  return std::min<uint64_t>(file_->sector_count(), fat_->coverage());
}

uint64_t LazyChain::bound() const {
  if (complete()) return sectors_.size();
  return std::max<uint64_t>(sectors_.size(), SectorLimit());
}

bool LazyChain::Seen(uint32_t sector) {
  if (sector >= seen_.size()) seen_.resize(std::max<uint64_t>(SectorLimit(), uint64_t{sector} + 1), false);
  if (seen_[sector]) return true;
  seen_[sector] = true;
  return false;
}

// A sector is kept only after its own entry was read: a chain 5, 9, 5 gives positions 0 and 1 and
// fails at 2. The range check also refuses special values.
HRESULT LazyChain::Step() {
  const uint32_t s = next_;
  if (s >= SectorLimit() || Seen(s)) return damage_ = STG_E_DOCFILECORRUPT;
  uint32_t next = 0;
  if (HRESULT hr = fat_->Get(s, &next); FAILED(hr)) return damage_ = hr;
  sectors_.push_back(s);
  next_ = next;
  return S_OK;
}

HRESULT LazyChain::At(uint64_t index, uint32_t* sector) {
  while (index >= sectors_.size()) {
    if (FAILED(damage_)) return damage_;
    if (next_ == cfb::kEndOfChain) return S_FALSE;
    if (HRESULT hr = Step(); FAILED(hr)) return hr;
  }
  *sector = sectors_[index];
  return S_OK;
}

}  // namespace vantrel::storage
