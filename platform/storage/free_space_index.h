// The free units (sectors or mini sectors) of an allocation table as runs,
// so that finding space costs the same however large the file is. Built by
// the table from its entries when an allocation first needs it, then kept in
// step by every allocation and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vantrel::storage {

class FreeSpaceIndex {
 public:
  void Clear();
  // Marks [first, first + count) free, joining neighbouring runs.
  void AddRun(uint32_t first, uint32_t count);
  void Add(uint32_t unit) { AddRun(unit, 1); }

  // Takes up to `count` units into *out (appended, in order) and returns how
  // many: first those right after `after` (a stream's last unit, so that it
  // grows in place; kNone for none), then the smallest run that begins
  // before `end` (the end of the file) and holds all the rest, else runs
  // inside the file of at least kUsefulRun units (largest first), then the
  // space past the end, then any.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint32_t kUsefulRun = 16;
  uint32_t Take(uint32_t count, uint32_t after, uint32_t end, std::vector<uint32_t>* out);

  // The start of the free run that reaches `end` (kNone when unit end - 1
  // is in use), for cutting free space off the end of a table.
  uint32_t TailStart(uint32_t end) const;
  // Drops every free unit at or after `end` (the table was cut there).
  void CutAt(uint32_t end);

  uint64_t free_units() const { return free_; }
  uint64_t FreeBelow(uint32_t end) const;
  size_t runs() const { return by_start_.size(); }

 private:
  void Insert(uint32_t first, uint32_t count);
  void Erase(std::map<uint32_t, uint32_t>::iterator it);
  void TakeFrom(std::map<uint32_t, uint32_t>::iterator it, uint32_t count, std::vector<uint32_t>* out);

  std::map<uint32_t, uint32_t> by_start_;          // first unit -> run length
  std::set<std::pair<uint32_t, uint32_t>> by_size_;  // (length, first unit)
  uint64_t free_ = 0;
};

}  // namespace vantrel::storage
