#include "platform/storage/repeat_check.h"

namespace vantrel::storage {

bool RepeatCheck::Mark(uint32_t unit) {
  uint64_t& word = seen_[unit / 64];
  const uint64_t bit = uint64_t{1} << (unit % 64);
  const bool marked = (word & bit) != 0;
  word |= bit;
  return marked;
}

bool RepeatCheck::Seen(uint32_t unit, const std::vector<uint32_t>& walked) {
  if (!mapped_) {
    mapped_ = true;
    seen_.assign((units_ + 63) / 64, 0);
    for (uint32_t u : walked) Mark(u);
  }
  return Mark(unit);
}

}  // namespace vantrel::storage
