// The mini FAT: one "next mini sector" entry per 64-byte mini sector of the
// mini stream. It lives in a chain of regular sectors (start and count in the
// header) and is read whole on first use; it is small, since only streams
// under 4096 bytes live in the mini stream.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class MiniAllocationTable {
 public:
  // All three outlive the table; the table updates and writes the header's
  // mini FAT fields when it grows.
  MiniAllocationTable(SectorFile* file, AllocationTable* fat, cfb::Header* header)
      : file_(file), fat_(fat), header_(header) {}

  // Reads the table once; later calls return the first result.
  HRESULT Load();

  // Follows a mini chain for at most `limit` entries, refusing mini sectors
  // at or past `unit_limit` (the end of the mini stream), special values and
  // repeats.
  HRESULT Chain(uint32_t start, uint64_t limit, uint64_t unit_limit, std::vector<uint32_t>* out);

  // Takes `count` free mini sectors (lowest first), linked to each other in
  // memory; grows the table by a sector when none is free (that sector, then
  // the FAT, then its link, then the header are written at once).
  HRESULT Allocate(uint32_t count, std::vector<uint32_t>* out);
  HRESULT Set(uint32_t unit, uint32_t value);
  HRESULT Free(const std::vector<uint32_t>& units, size_t from = 0);
  // As AllocationTable::Flush.
  HRESULT Flush(uint32_t first_entry = cfb::kNoEntry, uint32_t last_entry = cfb::kNoEntry);

 private:
  HRESULT Grow();
  HRESULT WriteSector(uint32_t index);

  SectorFile* file_;
  AllocationTable* fat_;
  cfb::Header* header_;
  bool loaded_ = false;
  HRESULT load_result_ = S_OK;
  std::vector<uint32_t> sectors_;  // chain of the table
  std::vector<uint32_t> entries_;
  std::set<uint32_t> dirty_;
  uint64_t free_hint_ = 0;
};

}  // namespace vantrel::storage
