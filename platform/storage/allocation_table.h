// The file allocation table: one 32-bit "next sector" entry per sector,
// itself kept in FAT sectors whose numbers the header and the DIFAT chain
// list. FAT sectors are read only when an entry in them is needed and kept
// afterwards; changed ones are written by Flush in the order the caller asks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/storage/cfb_format.h"
#include "platform/storage/free_space_index.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class AllocationTable {
 public:
  // `file` and `header` outlive the table; the table updates the header's
  // FAT and DIFAT fields (and writes the header) when it grows.
  AllocationTable(SectorFile* file, cfb::Header* header) : file_(file), header_(header) {}

  // Takes the FAT sectors the header lists; DIFAT sectors (the rest of the
  // list) are read when a FAT sector they list is first needed. Damage:
  // STG_E_DOCFILECORRUPT, from Load for the header's count and list, else
  // from the call that needs the damaged DIFAT sector.
  HRESULT Load();
  // Sets up the table of a new file whose single FAT sector is sector 0.
  void InitNew();

  // The entry of `sector`; STG_E_DOCFILECORRUPT when the FAT does not cover it.
  HRESULT Get(uint32_t sector, uint32_t* value);
  // Changes an entry in memory; Flush writes it.
  HRESULT Set(uint32_t sector, uint32_t value);

  // Follows the chain from `start` for at most `limit` sectors (stopping at
  // the end-of-chain mark) into *out. Refuses sectors outside the file or the
  // table, special values inside a chain and chains that visit a sector twice.
  HRESULT Chain(uint32_t start, uint64_t limit, std::vector<uint32_t>* out);

  // Takes `count` free sectors, linking them to each other in memory and
  // ending the last with end-of-chain: the sectors right after `after` (the
  // last sector of a growing stream) when free, else the smallest free run
  // that holds them all, else free runs from the lowest up, growing the
  // table and its DIFAT when all are used. The first allocation reads the
  // whole table once to index its free runs. Growing writes the new FAT and
  // DIFAT sectors and the header at once; they hold only free entries, so
  // that is safe.
  HRESULT Allocate(uint32_t count, std::vector<uint32_t>* out, uint32_t after = cfb::kNoEntry);
  // Marks `sectors` free in memory (written by the next Flush).
  HRESULT Free(const std::vector<uint32_t>& sectors, size_t from = 0);

  // Writes every changed FAT sector: the one holding entry `first_entry`
  // before the others, the one holding `last_entry` after them (either may be
  // kNoEntry). A crash between those writes then leaves only unreferenced
  // sectors allocated.
  HRESULT Flush(uint32_t first_entry = cfb::kNoEntry, uint32_t last_entry = cfb::kNoEntry);

  // Number of sectors the table covers.
  uint64_t coverage() const { return static_cast<uint64_t>(blocks_.size()) * cfb::kFatEntriesPerSector; }
  // For tests and the benchmark: how many FAT sectors were read from the file.
  size_t loaded_sectors() const { return loaded_count_; }
  // Free sectors below `end` (reads the whole table once).
  HRESULT CountFree(uint32_t end, uint64_t* free);

 private:
  using Block = std::array<uint32_t, cfb::kFatEntriesPerSector>;
  static constexpr uint32_t kLookupRun = 8;  // one page of the file, for a lookup
  static constexpr uint32_t kScanRun = 64;   // when reading the whole table
  // The FAT sector `index`, read (with up to max_run - 1 unread ones that
  // follow it in the file) when first needed.
  HRESULT GetBlock(uint32_t index, Block** out, uint32_t max_run = kLookupRun);
  // Reads DIFAT sectors until FAT sector `index` (all: blocks_.size() - 1) is listed.
  HRESULT ListFatSectors(uint32_t index);
  HRESULT LoadBlocks(uint32_t first_index, uint32_t count);
  HRESULT WriteBlock(uint32_t index);
  HRESULT Grow();
  HRESULT WriteHeader();
  HRESULT BuildFreeIndex();

  SectorFile* file_;
  cfb::Header* header_;
  std::vector<uint32_t> fat_sectors_;          // sector number of each FAT sector listed so far
  std::vector<uint32_t> difat_sectors_;        // sector number of each DIFAT sector read so far
  uint32_t next_difat_ = cfb::kEndOfChain;     // the DIFAT sector after those
  HRESULT difat_damage_ = S_OK;
  std::vector<std::unique_ptr<Block>> blocks_;  // loaded FAT sectors
  std::set<uint32_t> dirty_;
  bool indexed_ = false;  // free_ holds every free entry of the table
  FreeSpaceIndex free_;
  size_t loaded_count_ = 0;
};

}  // namespace vantrel::storage
