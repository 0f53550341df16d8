// Compacting a catalogue: the file is rewritten into a new file beside it,
// every stream in one run of sectors in name order (buckets in the order
// pages and lookups read them) and no free space, then the new file is
// renamed over the old one. The old file stays as it was until the rename,
// so a crash at any point leaves the catalogue whole: the old file (and a
// leftover "<path>.compacting" that the next compaction removes) or the new
// one, which reached the disc before the rename.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "rekka/catalogue_file.h"

namespace rekka {

struct CompactResult {
  uint64_t bytes_before = 0;
  uint64_t bytes_after = 0;
};

// `file` is the catalogue open at `path` under the access mutex (so that
// nobody else can open it meanwhile); afterwards it still refers to the old,
// replaced file, which the caller closes before giving the mutex back.
HRESULT CompactCatalogue(CatalogueFile* file, const std::string& path, CompactResult* result);

// Whether a catalogue is worth compacting: at least 1 MB, a quarter of it
// free space.
bool IsSparse(const vantrel::storage::SpaceUsage& space);

}  // namespace rekka
