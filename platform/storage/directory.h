// The directory stream: every 128-byte entry of the file, kept in memory
// with the raw sector bytes, so that an entry is written back by rewriting the
// one sector that holds it, leaving bytes this implementation does not use
// (class ids, times) as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

class Directory {
 public:
  Directory(SectorFile* file, AllocationTable* fat) : file_(file), fat_(fat) {}

  // Reads the whole directory chain starting at `first_sector`. The first
  // entry must be the root entry. Damage: STG_E_DOCFILECORRUPT.
  HRESULT Load(uint32_t first_sector);
  // A new directory in `sector`: the root entry and three unused entries.
  // Nothing is written; WriteSectorOf(0) writes it.
  void InitNew(uint32_t sector);

  uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
  const cfb::DirEntry& entry(uint32_t id) const { return entries_[id]; }
  // False for entries whose stored name length is impossible.
  bool decodable(uint32_t id) const { return !bad_[id]; }

  // Replaces entry `id` in memory (written by Write).
  void Set(uint32_t id, const cfb::DirEntry& e);
  // Entry `to` becomes a copy of entry `from` (all 128 bytes) in memory.
  void Copy(uint32_t from, uint32_t to);
  // Entry `id` becomes unused in memory.
  void Clear(uint32_t id);

  // Writes the sectors holding `ids`, each once, in order of first mention.
  HRESULT Write(const std::vector<uint32_t>& ids);

  // Whether an entry belongs to the element tree (reachable from the root or
  // handed out by Allocate). Entries not in use are free for reuse, whatever
  // their stored type (a crash can leave unreachable copies behind).
  bool in_use(uint32_t id) const { return in_use_[id]; }
  void set_in_use(uint32_t id, bool value) {
    in_use_[id] = value;
    if (!value && id < free_hint_) free_hint_ = id;
  }

  // Hands out `count` free entries, marked in use and cleared in memory.
  // When too few are free the directory chain grows: the new sectors are
  // written (unused entries), then the FAT, then the link from the last
  // directory sector.
  HRESULT Allocate(uint32_t count, std::vector<uint32_t>* out);

 private:
  uint8_t* raw(uint32_t id) { return raw_.data() + static_cast<size_t>(id) * cfb::kDirEntrySize; }
  HRESULT Grow(uint32_t sectors);

  SectorFile* file_;
  AllocationTable* fat_;
  std::vector<uint32_t> sectors_;  // directory chain
  std::vector<uint8_t> raw_;
  std::vector<cfb::DirEntry> entries_;
  std::vector<bool> bad_;
  std::vector<bool> in_use_;
  uint32_t free_hint_ = 0;
};

}  // namespace vantrel::storage
