// Following a chain of an allocation table (the FAT or the mini FAT) from
// its first unit, shared by both tables: at most `limit` units, refusing a
// unit at or past `units` (what the table and the file cover) and a unit met
// twice, taking each table block once for the run of entries in it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/repeat_check.h"

namespace vantrel::storage {

// block_of(unit, &entries) points `entries` at the table block holding
// `unit` (kFatEntriesPerSector entries), reading it when needed.
template <class BlockOf>
HRESULT WalkChain(uint32_t start, uint64_t limit, uint64_t units, BlockOf&& block_of, std::vector<uint32_t>* out) {
  out->clear();
  if (limit > units) limit = units + 1;  // more would have to repeat a unit
  // The limit is the stream's size in units (at most the table's): one
  // allocation instead of a vector doubling through a long chain.
  out->reserve(static_cast<size_t>(limit));
  RepeatCheck repeats(units);
  const uint32_t* entries = nullptr;
  uint32_t block_index = cfb::kNoEntry;
  uint32_t u = start;
  while (u != cfb::kEndOfChain && out->size() < limit) {
    // A unit met again would only lead round the same loop.
    if (u >= units || repeats.Repeats(u, *out)) return STG_E_DOCFILECORRUPT;
    out->push_back(u);
    if (u / cfb::kFatEntriesPerSector != block_index) {
      if (HRESULT hr = block_of(u, &entries); FAILED(hr)) return hr;
      block_index = u / cfb::kFatEntriesPerSector;
    }
    u = entries[u % cfb::kFatEntriesPerSector];
  }
  return S_OK;
}

}  // namespace vantrel::storage
