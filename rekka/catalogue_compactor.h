// Compacting a catalogue: the file is written whole into a new file beside
// it ("<path>.compacting"), every stream in one run of sectors in name order
// (buckets in the order pages and lookups read them) and no free space, then
// the new file is renamed over the old one. The old file stays as it was
// until the rename, so a crash at any point leaves the catalogue whole: the
// old file (and a leftover copy that the next compaction removes) or the new
// one, which reached the disc before the rename.
//
// CatalogueFile::Rewrite does this for an open catalogue (its kept changes
// included) and goes on with the new file; a large batch is written this way
// instead of through the journal, and an access that leaves the file sparse
// ends with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "rekka/catalogue_file.h"

namespace rekka {

struct CompactResult {
  uint64_t bytes_before = 0;
  uint64_t bytes_after = 0;
};

// `file` is the catalogue open under the access mutex (so that nobody else
// can open it meanwhile); afterwards it refers to the compacted file.
HRESULT CompactCatalogue(CatalogueFile* file, CompactResult* result);

// Compacts `file` when it is sparse and this open wrote to it in place
// (*compacted tells whether it did).
HRESULT CompactIfSparse(CatalogueFile* file, bool* compacted = nullptr);

// Whether a catalogue is worth compacting: at least 1 MB, a quarter of it
// free space.
bool IsSparse(const vantrel::storage::SpaceUsage& space);

// A stream whose bytes the copy takes from memory rather than from the file:
// `storage` is u"" for the top level, else a storage there.
struct ReplacedStream {
  std::u16string storage;
  std::u16string name;
  const std::string* bytes;
};

// Writes every element of the catalogue `root` but its journal, with the
// replaced streams, as a compact new file at `copy` (made durable).
HRESULT WriteCompactCopy(const vantrel::storage::StoragePtr& root,
                         const std::vector<ReplacedStream>& replaced, const std::string& copy,
                         uint64_t* bytes);

// Makes a rename into the folder of `path` durable (fsync of the folder).
HRESULT SyncFolderOf(const std::string& path);

}  // namespace rekka
