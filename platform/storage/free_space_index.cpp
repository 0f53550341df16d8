/*
 * Keeps free units as separate, joined-up runs in two views, by_start_ to find neighbours and
 * by_size_ to find a fit. Insert and Erase change both views together but leave free_ alone, so
 * the methods that add, take or cut units adjust that total themselves. Take hands out the front
 * of a run and may return fewer units than asked; the caller then has to add space and call again.
 */
#include "platform/storage/free_space_index.h"

#include <algorithm>
#include <iterator>

namespace vantrel::storage {

void FreeSpaceIndex::Clear() {
  by_start_.clear();
  by_size_.clear();
  free_ = 0;
}

void FreeSpaceIndex::Insert(uint32_t first, uint32_t count) {
  by_start_.emplace(first, count);
  by_size_.emplace(count, first);
}

void FreeSpaceIndex::Erase(std::map<uint32_t, uint32_t>::iterator it) {
  by_size_.erase({it->second, it->first});
  by_start_.erase(it);
}

// The units must not be free already: overlap is not checked and would be counted twice. With
// 10-14 and 18-19 free, adding 15-17 joins the left run, then the right, and leaves one run of 10
// units from 10.
void FreeSpaceIndex::AddRun(uint32_t first, uint32_t count) {
  if (count == 0) return;
  free_ += count;
  auto next = by_start_.lower_bound(first);
  if (next != by_start_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == first) {
      first = prev->first;
      count += prev->second;
      Erase(prev);
    }
  }
  if (next != by_start_.end() && first + count == next->first) {
    count += next->second;
    Erase(next);
  }
  Insert(first, count);
}

void FreeSpaceIndex::TakeFrom(std::map<uint32_t, uint32_t>::iterator it, uint32_t count,
                              std::vector<uint32_t>* out) {
  const uint32_t first = it->first;
  const uint32_t length = it->second;
  Erase(it);
  for (uint32_t i = 0; i < count; ++i) out->push_back(first + i);
  if (count < length) Insert(first + count, length - count);
  free_ -= count;
}

uint32_t FreeSpaceIndex::Take(uint32_t count, uint32_t after, uint32_t end, std::vector<uint32_t>* out) {
  uint32_t taken = 0;
  if (after != kNone && count > 0) {
    // Neighbouring runs are joined, so free space right after a used unit is always a run starting
    // at after + 1.
    auto it = by_start_.find(after + 1);
    if (it != by_start_.end()) {
      const uint32_t n = std::min(count, it->second);
      TakeFrom(it, n, out);
      taken += n;
    }
  }
  if (taken < count) {
    // The smallest run inside the file that holds the rest keeps large runs
    // for large streams. Past the end everything is free, so at most a few
    // runs are skipped here.
    auto best = by_size_.lower_bound({count - taken, 0});
    while (best != by_size_.end() && best->second >= end) ++best;
    if (best != by_size_.end()) {
      const uint32_t n = count - taken;
      TakeFrom(by_start_.find(best->second), n, out);
      taken += n;
    }
  }
  // Large runs inside the file, largest first: a few long pieces read
  // almost as fast as one and keep the file from growing.
  const uint32_t useful = std::min<uint32_t>(count - taken, kUsefulRun);
  // No single run inside holds the rest here, so pieces are combined. For 40 units with inside
  // runs of 20, 17 and 9, this takes 20 and 17 and stops at 9, which is under 16; the last 3 come
  // from the steps below.
  while (taken < count && !by_size_.empty()) {
    auto largest = std::prev(by_size_.end());
    while (largest->second >= end && largest != by_size_.begin()) --largest;
    if (largest->second >= end || largest->first < useful) break;
    const uint32_t n = std::min(count - taken, largest->first);
    TakeFrom(by_start_.find(largest->second), n, out);
    taken += n;
  }
  // Then the space past the end (one run up to the next FAT sectors), then
  // whatever is left.
  if (taken < count) {
    auto tail = by_start_.lower_bound(end);
    if (tail != by_start_.end()) {
      const uint32_t n = std::min(count - taken, tail->second);
      TakeFrom(tail, n, out);
      taken += n;
    }
  }
  while (taken < count && !by_start_.empty()) {
    auto it = by_start_.begin();
    const uint32_t n = std::min(count - taken, it->second);
    TakeFrom(it, n, out);
    taken += n;
  }
  return taken;
}

// Looks at the last run that starts before `end`: with end 128, 28 units from 100 give 100, but 20
// units from 100 give kNone.
uint32_t FreeSpaceIndex::TailStart(uint32_t end) const {
  auto it = by_start_.lower_bound(end);
  if (it == by_start_.begin()) return kNone;
  --it;
  return it->first + it->second >= end ? it->first : kNone;
}

uint64_t FreeSpaceIndex::FreeBelow(uint32_t end) const {
  uint64_t n = 0;
  for (const auto& [first, length] : by_start_) {
    if (first >= end) break;
    n += std::min<uint64_t>(length, end - first);
  }
  return n;
}

void FreeSpaceIndex::CutAt(uint32_t end) {
  auto it = by_start_.lower_bound(end);
  if (it != by_start_.begin()) {
    // A run across the cut is shortened: 20 units from 120, cut at 128, keep 8 and free_ drops by
    // 12.
    auto prev = std::prev(it);
    if (prev->first + prev->second > end) {
      const uint32_t first = prev->first;
      free_ -= prev->first + prev->second - end;
      Erase(prev);
      Insert(first, end - first);
    }
  }
  while (it != by_start_.end()) {
    free_ -= it->second;
    // Steps on first, because Erase invalidates the erased iterator.
    auto victim = it++;
    Erase(victim);
  }
}

}  // namespace vantrel::storage
