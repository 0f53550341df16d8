// The directory stream: the 128-byte entries of the file, read a few sectors
// at a time when an entry in them is first needed (through the directory's
// FAT chain, itself followed only as far as needed) and kept with the raw
// sector bytes, so that an entry is written back by rewriting the one sector
// that holds it, leaving bytes this implementation does not use (class ids,
// times) as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/lazy_chain.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class Directory {
 public:
  Directory(SectorFile* file, AllocationTable* fat) : file_(file), fat_(fat), chain_(fat, file) {}

  // Reads the first directory sector; the first entry must be the root
  // entry. Damage: STG_E_DOCFILECORRUPT.
  HRESULT Load(uint32_t first_sector);
  // A new directory in `sector`: the root entry and three unused entries.
  // Nothing is written; Write({0}) writes it.
  void InitNew(uint32_t sector);

  // An upper bound of the entry ids: exact once the chain is walked to its
  // end, else what the file could hold. Walks use it to bound themselves.
  uint64_t limit() const { return chain_.bound() * cfb::kDirEntriesPerSector; }

  // Entry `id`, its sector read when first needed. STG_E_DOCFILECORRUPT
  // when `id` lies past the end of the directory or its chain is damaged.
  // The pointer stays valid while the directory lives.
  HRESULT Get(uint32_t id, const cfb::DirEntry** out);
  // As Get, for entries already read (every entry handed out by Get,
  // Allocate or Load).
  const cfb::DirEntry& entry(uint32_t id) const { return sector(id).entries[id % cfb::kDirEntriesPerSector]; }
  // False for entries whose stored name length is impossible (read ones only).
  bool decodable(uint32_t id) const { return !sector(id).bad[id % cfb::kDirEntriesPerSector]; }

  // Replaces entry `id` (a read one) in memory (written by Write).
  void Set(uint32_t id, const cfb::DirEntry& e);
  // Entry `to` becomes a copy of entry `from` (all 128 bytes) in memory.
  void Copy(uint32_t from, uint32_t to);
  // Entry `id` becomes unused in memory.
  void Clear(uint32_t id);

  // Writes the sectors holding `ids`, each once, in order of first mention.
  HRESULT Write(const std::vector<uint32_t>& ids);

  // Whether an entry belongs to the element tree as far as it is known: it
  // was reached from the root or handed out by Allocate.
  bool in_use(uint32_t id) const { return id < in_use_.size() && in_use_[id]; }
  void set_in_use(uint32_t id, bool value);

  // Called once, before the directory would grow for lack of unused entries:
  // marks every entry reachable from the root in use. From then on every
  // entry not in use is free whatever its stored type (a crash can leave
  // unreachable copies behind); before, only entries stored as unused are.
  void set_reachability_scan(std::function<HRESULT()> scan) { scan_ = std::move(scan); }

  // Hands out `count` free entries, marked in use and cleared in memory.
  // When too few are free the directory chain grows: the new sectors are
  // written (unused entries), then the FAT, then the link from the last
  // directory sector.
  HRESULT Allocate(uint32_t count, std::vector<uint32_t>* out);

 private:
  struct Sector {
    uint8_t raw[cfb::kSectorSize];
    cfb::DirEntry entries[cfb::kDirEntriesPerSector];
    bool bad[cfb::kDirEntriesPerSector];
  };
  static constexpr uint32_t kMaxReadRun = 8;  // sectors read at once

  Sector& sector(uint32_t id) { return *sectors_[id / cfb::kDirEntriesPerSector]; }
  const Sector& sector(uint32_t id) const { return *sectors_[id / cfb::kDirEntriesPerSector]; }
  uint8_t* raw(uint32_t id) { return sector(id).raw + (id % cfb::kDirEntriesPerSector) * cfb::kDirEntrySize; }
  HRESULT ReadSectors(uint64_t index);
  HRESULT Grow(uint32_t sectors);
  // Whether entry `id` exists (reading it); S_OK with false past the end.
  HRESULT Exists(uint32_t id, bool* exists);

  SectorFile* file_;
  AllocationTable* fat_;
  LazyChain chain_;
  std::vector<std::unique_ptr<Sector>> sectors_;  // by chain position; null until read
  std::vector<bool> in_use_;
  uint32_t free_hint_ = 0;
  bool scanned_ = false;
  std::function<HRESULT()> scan_;
};

}  // namespace vantrel::storage
