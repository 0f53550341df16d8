// A FAT chain followed only as far as it is needed: the sector at a position
// is looked up the first time it is asked for and kept. Damage (a sector
// outside the file or the table, a special value inside the chain, a sector
// met twice) is reported when the walk reaches it, and from then on for
// every position past it; the positions before it stay usable.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class LazyChain {
 public:
  // `fat` and `file` outlive the chain.
  LazyChain(AllocationTable* fat, SectorFile* file) : fat_(fat), file_(file) {}

  // A chain starting at `first` (end of chain: an empty chain), not walked yet.
  void Start(uint32_t first);
  // A chain whose sectors are all known (one just written).
  void StartKnown(const std::vector<uint32_t>& sectors);

  // The sector at `index`: S_OK; S_FALSE when the chain ends before it;
  // STG_E_DOCFILECORRUPT when the walk meets damage first.
  HRESULT At(uint64_t index, uint32_t* sector);
  // Sectors linked after the end of a completely walked chain.
  void Append(const std::vector<uint32_t>& sectors);

  bool complete() const { return next_ == cfb::kEndOfChain && damage_ == S_OK; }
  uint64_t known() const { return sectors_.size(); }
  // The largest number of sectors the chain could still have.
  uint64_t bound() const;

 private:
  HRESULT Step();
  uint64_t SectorLimit() const;
  bool Seen(uint32_t sector);  // marks it seen; true when it was already

  AllocationTable* fat_;
  SectorFile* file_;
  std::vector<uint32_t> sectors_;
  uint32_t next_ = cfb::kEndOfChain;  // sector after the last known one
  std::vector<bool> seen_;
  HRESULT damage_ = S_OK;
};

}  // namespace vantrel::storage
