// An independent structural check of a compound file, written for the tests
// straight from the format (not through the library's reader): every
// directory entry reachable once, sibling trees in name order and shallow,
// every chain valid and at least as long as its stream, no sector or mini sector used
// twice, and a count of allocated sectors nothing refers to.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::storage::testing {

struct FileCheck {
  bool ok = false;
  std::string error;          // first problem found
  uint32_t leaked_sectors = 0;  // allocated in the FAT, used by nothing
  uint32_t leaked_mini = 0;
  // Chains longer than their stream needs (a crash between linking new
  // sectors and writing the new size, or between a cut and its free).
  uint32_t overlong_chains = 0;
  uint32_t max_depth = 0;     // deepest sibling-tree node, root of a tree = 1
  uint32_t difat_sectors = 0;
  uint32_t fat_sectors = 0;
};

FileCheck CheckFile(const std::string& path);

}  // namespace vantrel::storage::testing
