/*
 * Keeps directory entries in two forms side by side, the raw sector bytes and their decoded
 * fields, and maps an entry id to a chain position and a slot within that sector. Lookups pull
 * sectors in through the chain on demand. Edits change both forms in memory and reach the file
 * only through Write, so callers decide the order in which changes land. Allocation walks upwards
 * from a hint, then falls back to the reachability scan, and finally to growing the chain. Load or
 * InitNew must come first.
 */
#include "platform/storage/directory.h"

#include <algorithm>
#include <cstring>

namespace vantrel::storage {

using cfb::kDirEntriesPerSector;
using cfb::kDirEntrySize;
using cfb::kSectorSize;

HRESULT Directory::Load(uint32_t first_sector) {
  chain_.Start(first_sector);
  sectors_.clear();
  in_use_.clear();
  const cfb::DirEntry* root = nullptr;
  if (HRESULT hr = Get(0, &root); FAILED(hr)) return hr;
  if (!decodable(0) || root->type != static_cast<uint8_t>(cfb::EntryType::Root)) return STG_E_DOCFILECORRUPT;
  set_in_use(0, true);
  // Entry 0 is the root and is never handed out, so the search for free entries starts at 1.
  free_hint_ = 1;
  scanned_ = false;
  return S_OK;
}

void Directory::InitNew(uint32_t sector) {
  chain_.StartKnown({sector});
  sectors_.clear();
  sectors_.push_back(std::make_unique<Sector>());
  in_use_.assign(kDirEntriesPerSector, false);
  // Clear writes through sectors_, so the sector has to be in place before this loop.
  for (uint32_t id = 0; id < kDirEntriesPerSector; ++id) Clear(id);
  cfb::DirEntry root;
  root.name = u"Root Entry";
  root.type = static_cast<uint8_t>(cfb::EntryType::Root);
  root.color = cfb::kBlack;
  Set(0, root);
  in_use_[0] = true;
  free_hint_ = 1;
  scanned_ = true;  // nothing in a new file is unreachable
}

// Reads the sector at chain position `index` together with up to
// kMaxReadRun - 1 unread ones that follow it in the file, in one read.
HRESULT Directory::ReadSectors(uint64_t index) {
  uint32_t first = 0;
  HRESULT hr = chain_.At(index, &first);
  if (hr == S_FALSE) return STG_E_DOCFILECORRUPT;
  if (FAILED(hr)) return hr;
  uint32_t run = 1;
  for (uint32_t s = 0; run < kMaxReadRun; ++run) {
    const uint64_t next = index + run;
    // Stopping at a sector already in memory keeps its unwritten changes and the entry pointers
    // handed out from it.
    if (next < sectors_.size() && sectors_[next]) break;
    // Only neighbours in the file can share a read: a chain 10, 11, 12, 20 read from its start
    // gives a run of 3. A chain error here merely ends the run.
    if (chain_.At(next, &s) != S_OK || s != first + run) break;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(run) * kSectorSize);
  if (HRESULT read = file_->Read(cfb::SectorOffset(first), bytes.data(), bytes.size()); FAILED(read)) return read;
  if (sectors_.size() < index + run) sectors_.resize(index + run);
  for (uint32_t k = 0; k < run; ++k) {
    auto block = std::make_unique<Sector>();
    std::memcpy(block->raw, bytes.data() + static_cast<size_t>(k) * kSectorSize, kSectorSize);
    // An entry that fails to decode is flagged instead of failing the read, so the others in its
    // sector stay usable.
    for (uint32_t j = 0; j < kDirEntriesPerSector; ++j)
      block->bad[j] = FAILED(cfb::DecodeDirEntry(block->raw + j * kDirEntrySize, &block->entries[j]));
    sectors_[index + k] = std::move(block);
  }
  return S_OK;
}

HRESULT Directory::Exists(uint32_t id, bool* exists) {
  const uint64_t index = id / kDirEntriesPerSector;
  *exists = true;
  if (index < sectors_.size() && sectors_[index]) return S_OK;
  uint32_t s = 0;
  HRESULT hr = chain_.At(index, &s);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) {
    *exists = false;
    return S_OK;
  }
  return ReadSectors(index);
}

HRESULT Directory::Get(uint32_t id, const cfb::DirEntry** out) {
  // Rejects an impossible id from a damaged link before the chain is followed for it.
  if (id >= limit()) return STG_E_DOCFILECORRUPT;
  bool exists = false;
  if (HRESULT hr = Exists(id, &exists); FAILED(hr)) return hr;
  if (!exists) return STG_E_DOCFILECORRUPT;
  *out = &entry(id);
  return S_OK;
}

void Directory::set_in_use(uint32_t id, bool value) {
  if (id >= in_use_.size()) {
    // Ids past the end of in_use_ already count as not in use.
    if (!value) return;
    in_use_.resize(std::max<size_t>(id + 1, in_use_.size() * 2), false);
  }
  in_use_[id] = value;
  // Lowering the hint lets the next Allocate find the freed entry again.
  if (!value && id < free_hint_) free_hint_ = id;
}

void Directory::Set(uint32_t id, const cfb::DirEntry& e) {
  Sector& s = sector(id);
  s.entries[id % kDirEntriesPerSector] = e;
  s.bad[id % kDirEntriesPerSector] = false;
  cfb::PatchDirEntry(e, raw(id));
}

void Directory::Copy(uint32_t from, uint32_t to) {
  std::memcpy(raw(to), raw(from), kDirEntrySize);
  sector(to).entries[to % kDirEntriesPerSector] = entry(from);
  sector(to).bad[to % kDirEntriesPerSector] = !decodable(from);
}

void Directory::Clear(uint32_t id) {
  cfb::EncodeUnusedEntry(raw(id));
  Sector& s = sector(id);
  s.entries[id % kDirEntriesPerSector] = cfb::DirEntry{};
  s.entries[id % kDirEntriesPerSector].type = static_cast<uint8_t>(cfb::EntryType::Unused);
  s.bad[id % kDirEntriesPerSector] = false;
}

HRESULT Directory::Write(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> done;
  for (uint32_t id : ids) {
    const uint32_t index = id / kDirEntriesPerSector;
    // With four entries to a sector, ids 4, 5 and 9 cause two writes, of chain positions 1 and 2.
    if (std::find(done.begin(), done.end(), index) != done.end()) continue;
    done.push_back(index);
    uint32_t s = 0;
    if (chain_.At(index, &s) != S_OK) return STG_E_DOCFILECORRUPT;  // entries written were read first
    if (HRESULT hr = file_->Write(cfb::SectorOffset(s), sectors_[index]->raw, kSectorSize); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT Directory::Allocate(uint32_t count, std::vector<uint32_t>* out) {
  out->clear();
  uint32_t id = free_hint_;
  while (out->size() < count) {
    bool exists = false;
    if (HRESULT hr = Exists(id, &exists); FAILED(hr)) return hr;
    if (!exists) {
      if (!scanned_) {
        // Before growing, learn which stored entries nothing reaches.
        if (scan_) {
          if (HRESULT hr = scan_(); FAILED(hr)) return hr;
        }
        scanned_ = true;
        // Entries passed over earlier because of their stored type may now be free, so the search
        // restarts. Those already in `out` are marked in use and are not taken twice.
        id = 1;
        continue;
      }
      const uint32_t missing = count - static_cast<uint32_t>(out->size());
      // Rounds up to whole sectors: 5 missing entries need (5 + 3) / 4 = 2. The loop then retries
      // the same id, which now exists.
      if (HRESULT hr = Grow((missing + kDirEntriesPerSector - 1) / kDirEntriesPerSector); FAILED(hr)) return hr;
      continue;
    }
    // Before the scan, an entry not in use may simply not have been reached yet, so its type must
    // also say unused.
    if (!in_use(id) && (scanned_ || entry(id).type == static_cast<uint8_t>(cfb::EntryType::Unused))) {
      set_in_use(id, true);
      Clear(id);
      out->push_back(id);
    }
    ++id;
  }
  free_hint_ = id;
  return S_OK;
}

// Only called with the chain walked to its end (Allocate ran past it).
HRESULT Directory::Grow(uint32_t count) {
  const uint64_t known = chain_.known();
  uint32_t last = 0;
  if (known == 0 || chain_.At(known - 1, &last) != S_OK) return STG_E_DOCFILECORRUPT;
  std::vector<uint32_t> added;
  if (HRESULT hr = fat_->Allocate(count, &added, last); FAILED(hr)) return hr;
  // Aligns sectors_ with the chain, so that added[i] belongs at position known + i. With known =
  // 2, the second added sector holds entries 12 to 15.
  sectors_.resize(known);
  for (size_t i = 0; i < added.size(); ++i) {
    sectors_.push_back(std::make_unique<Sector>());
    const uint32_t first_id = static_cast<uint32_t>((known + i) * kDirEntriesPerSector);
    for (uint32_t j = 0; j < kDirEntriesPerSector; ++j) Clear(first_id + j);
  }
  for (size_t i = 0; i < added.size(); ++i) {
    if (HRESULT hr = file_->Write(cfb::SectorOffset(added[i]), sectors_[known + i]->raw, kSectorSize); FAILED(hr))
      return hr;
  }
  if (HRESULT hr = fat_->Set(last, added.front()); FAILED(hr)) return hr;
  if (HRESULT hr = fat_->Flush(cfb::kNoEntry, last); FAILED(hr)) return hr;
  // The chain learns of the new sectors only after the writes and the link have succeeded.
  chain_.Append(added);
  return S_OK;
}

}  // namespace vantrel::storage
