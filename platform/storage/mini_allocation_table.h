// The mini FAT: one "next mini sector" entry per 64-byte mini sector of the
// mini stream. It lives in a chain of regular sectors (start and count in the
// header). Its sectors are read only when an entry in them is needed (with
// the few that follow in the same page of the file: a mini chain is short)
// and kept one block each, so opening a file and reading a small stream cost
// a read or two however large the mini stream is; the first allocation reads
// it whole (long runs in one read) to index its free runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/free_space_index.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class MiniAllocationTable {
 public:
  // All three outlive the table; the table updates and writes the header's
  // mini FAT fields when it grows or shrinks.
  MiniAllocationTable(SectorFile* file, AllocationTable* fat, cfb::Header* header)
      : file_(file), fat_(fat), header_(header) {}

  // Learns the chain of the table's sectors once; later calls return the
  // first result.
  HRESULT Load();

  // Follows a mini chain for at most `limit` entries, refusing mini sectors
  // at or past `unit_limit` (the end of the mini stream), special values and
  // repeats.
  HRESULT Chain(uint32_t start, uint64_t limit, uint64_t unit_limit, std::vector<uint32_t>* out);

  // Takes `count` free mini sectors (right after `after` when free, else
  // the smallest run inside the mini stream's first `end` units that holds
  // them, else the lowest), linked to each other in memory; grows the table by a sector when none is free (that
  // sector, then the FAT, then its link, then the header are written at
  // once).
  HRESULT Allocate(uint32_t count, std::vector<uint32_t>* out, uint32_t after, uint32_t end);
  HRESULT Set(uint32_t unit, uint32_t value);
  HRESULT Free(const std::vector<uint32_t>& units, size_t from = 0);
  // As AllocationTable::Flush.
  HRESULT Flush(uint32_t first_entry = cfb::kNoEntry, uint32_t last_entry = cfb::kNoEntry);

  // The number of mini sectors up to the last one in use (0 when all are
  // free), for cutting the mini stream.
  HRESULT UsedExtent(uint64_t* units);
  // Forgets free entries at or past `units` and drops the table sectors
  // wholly past it: the header's count first, then the FAT frees them.
  HRESULT CutAt(uint64_t units);
  // Free mini sectors below `end` (reads the whole table once).
  HRESULT CountFree(uint32_t end, uint64_t* free);

  // For tests and the benchmark: how many table sectors were read.
  size_t loaded_sectors() const { return loaded_count_; }

 private:
  using Block = std::array<uint32_t, cfb::kFatEntriesPerSector>;
  uint64_t coverage() const { return static_cast<uint64_t>(blocks_.size()) * cfb::kFatEntriesPerSector; }
  HRESULT Grow();
  HRESULT WriteSector(uint32_t index);
  // Reads table sector `index` and, in the same read, up to `max_run` - 1
  // unread ones that follow it in the file.
  HRESULT LoadSector(uint32_t index, uint32_t max_run);
  static constexpr uint32_t kLookupRun = 8;  // one page of the file, for a lookup
  static constexpr uint32_t kScanRun = 64;   // when reading the whole table
  // The block holding `unit`, read when needed.
  HRESULT BlockOf(uint32_t unit, Block** out);
  HRESULT Entry(uint32_t unit, uint32_t* value);
  HRESULT BuildFreeIndex();
  HRESULT WriteHeader();

  SectorFile* file_;
  AllocationTable* fat_;
  cfb::Header* header_;
  bool loaded_ = false;
  HRESULT load_result_ = S_OK;
  std::vector<uint32_t> sectors_;               // chain of the table
  std::vector<std::unique_ptr<Block>> blocks_;  // entries of each table sector, once read
  std::set<uint32_t> dirty_;
  bool indexed_ = false;
  FreeSpaceIndex free_;
  size_t loaded_count_ = 0;
};

}  // namespace vantrel::storage
