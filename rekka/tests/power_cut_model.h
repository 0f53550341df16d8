// The disc as a power cut may leave it, rebuilt from the storage's write
// log (VANTREL_STORAGE_WRITE_LOG, see platform/storage/write_log.h).
//
// Model: an fsync makes that file's writes durable, a folder's fsync its
// names; until then the kernel may have written back any of the 4 KiB pages
// changed since, in any order, and any of the names made, moved or
// removed. At each point just before an fsync (and after the last record)
// every state is built that keeps the durable disc plus the first K, or the
// last K, of the pending changes in the order they were first made, for
// every K.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rekka::testing {

struct DiscRecord {
  char kind;
  uint32_t file;
  uint64_t value;
  std::string bytes;
};

std::vector<DiscRecord> ReadDiscLog(const std::string& path);

// Sector writes of the log's records, as the crash seam counts them: the
// sectors a write to a file touches, the sectors a frame of its log holds.
std::vector<int> SectorWritesOf(const std::vector<DiscRecord>& records);

// Files by path, as a state holds them, and the inode each had in the run.
using DiscFiles = std::map<std::string, std::string>;
struct DiscState {
  DiscFiles files;
  std::map<std::string, uint64_t> run_inodes;
  bool operator<(const DiscState& o) const { return files < o.files; }
};

// Calls `visit` once for every distinct state, with the files of the
// logged run's folder. `before` holds the files the run started from.
// Returns the number of distinct states.
size_t ForEachPowerCutState(const DiscFiles& before, const std::vector<DiscRecord>& records,
                            const std::function<void(const DiscState&)>& visit);

// Writes `files` into `folder` (emptied first) under their base names. A
// write-ahead log is made to belong to the file it sits beside when the
// log's file was that file in the run; otherwise to no file.
void PlaceState(const DiscState& state, const std::string& folder);

}  // namespace rekka::testing
