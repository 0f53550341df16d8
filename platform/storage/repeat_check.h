// Finds a unit met twice while a chain is walked, in time linear in the
// chain: a chain that rises strictly (what a file written in one pass has)
// needs no memory; the first step down brings in a bitmap over the table.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::storage {

class RepeatCheck {
 public:
  // `units`: how many units the table covers; every unit checked is below it.
  explicit RepeatCheck(uint64_t units) : units_(units) {}

  // True when `unit` is one of `walked` (the chain so far, each unit of
  // which went through this check).
  bool Repeats(uint32_t unit, const std::vector<uint32_t>& walked) {
    // While every unit is above the one before, none can repeat.
    if (!mapped_ && (walked.empty() || unit > walked.back())) return false;
    return Seen(unit, walked);
  }

 private:
  bool Seen(uint32_t unit, const std::vector<uint32_t>& walked);
  bool Mark(uint32_t unit);  // true when it was marked already

  uint64_t units_;
  bool mapped_ = false;
  std::vector<uint64_t> seen_;
};

}  // namespace vantrel::storage
