#include "platform/storage/tests/file_check.h"

#include <functional>
#include <vector>

#include "platform/storage/cfb_format.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage::testing {
namespace {

using namespace cfb;

struct Checker {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> fat;
  std::vector<uint8_t> used;  // per sector: 0 free, 1 used
  FileCheck result;

  bool Fail(const std::string& why) {
    if (result.error.empty()) result.error = why;
    return false;
  }
  uint32_t Sectors() const { return static_cast<uint32_t>((bytes.size() - 512 + 511) / 512); }
  const uint8_t* Sector(uint32_t s) const { return bytes.data() + SectorOffset(s); }

  bool Use(uint32_t s, const char* what) {
    if (s >= used.size()) return Fail(std::string(what) + ": sector out of range");
    if (used[s]) return Fail(std::string(what) + ": sector used twice " + std::to_string(s));
    used[s] = 1;
    return true;
  }

  bool Chain(uint32_t start, std::vector<uint32_t>* out, const char* what) {
    for (uint32_t s = start; s != kEndOfChain;) {
      if (s >= fat.size() || out->size() > fat.size()) return Fail(std::string(what) + ": bad chain");
      if (!Use(s, what)) return false;
      out->push_back(s);
      s = fat[s];
    }
    return true;
  }

  bool Run() {
    if (bytes.size() < 1536 || bytes.size() % 512 != 0) return Fail("file size");
    Header h;
    if (FAILED(DecodeHeader(bytes.data(), &h))) return Fail("header");
    used.assign(Sectors(), 0);
    std::vector<uint32_t> fat_sectors;
    for (uint32_t i = 0; i < h.num_fat_sectors && i < kHeaderDifatEntries; ++i) fat_sectors.push_back(h.difat[i]);
    for (uint32_t i = h.num_fat_sectors; i < kHeaderDifatEntries; ++i)
      if (h.difat[i] != kFreeSector) return Fail("header DIFAT entry past the count not free");
    std::vector<uint32_t> difat;
    for (uint32_t d = h.first_difat_sector; fat_sectors.size() < h.num_fat_sectors;) {
      if (d >= Sectors() || difat.size() > Sectors()) return Fail("DIFAT chain");
      difat.push_back(d);
      for (uint32_t j = 0; j < 127 && fat_sectors.size() < h.num_fat_sectors; ++j)
        fat_sectors.push_back(Get32(Sector(d) + 4 * j));
      d = Get32(Sector(d) + 4 * 127);
    }
    if (difat.size() != h.num_difat_sectors) return Fail("DIFAT count");
    result.difat_sectors = static_cast<uint32_t>(difat.size());
    result.fat_sectors = h.num_fat_sectors;
    for (uint32_t s : fat_sectors) {
      if (s >= Sectors()) return Fail("FAT sector out of range");
      for (uint32_t j = 0; j < 128; ++j) fat.push_back(Get32(Sector(s) + 4 * j));
    }
    for (uint32_t s : fat_sectors) {
      if (s >= fat.size() || fat[s] != kFatSector) return Fail("FAT sector not marked");
      if (!Use(s, "FAT")) return false;
    }
    for (uint32_t s : difat) {
      if (s >= fat.size() || fat[s] != kDifatSector) return Fail("DIFAT sector not marked");
      if (!Use(s, "DIFAT")) return false;
    }
    for (uint32_t s = 0; s < fat.size(); ++s)
      if (fat[s] != kFreeSector && s >= Sectors()) return Fail("FAT entry allocated past the end of the file");

    std::vector<uint32_t> dir_chain;
    if (!Chain(h.first_dir_sector, &dir_chain, "directory")) return false;
    std::vector<DirEntry> entries;
    for (uint32_t s : dir_chain)
      for (uint32_t k = 0; k < 4; ++k) {
        DirEntry e;
        if (FAILED(DecodeDirEntry(Sector(s) + 128 * k, &e))) return Fail("entry decode");
        entries.push_back(e);
      }
    if (entries.empty() || entries[0].type != 5) return Fail("root entry");
    std::vector<uint32_t> mini_fat_chain;
    if (h.first_mini_fat_sector != kEndOfChain && !Chain(h.first_mini_fat_sector, &mini_fat_chain, "mini FAT"))
      return false;
    if (mini_fat_chain.size() < h.num_mini_fat_sectors) return Fail("mini FAT count");
    if (mini_fat_chain.size() > h.num_mini_fat_sectors) ++result.overlong_chains;
    std::vector<uint32_t> mini_fat;
    for (uint32_t s : mini_fat_chain)
      for (uint32_t j = 0; j < 128; ++j) mini_fat.push_back(Get32(Sector(s) + 4 * j));
    std::vector<uint32_t> mini_chain;
    if (!Chain(entries[0].start, &mini_chain, "mini stream")) return false;
    if (mini_chain.size() * 512 < entries[0].size) return Fail("mini stream short");
    std::vector<uint8_t> mini_used(mini_fat.size(), 0);

    std::vector<uint8_t> seen(entries.size(), 0);
    seen[0] = 1;
    std::function<bool(uint32_t)> storage = [&](uint32_t id) -> bool {
      // Walk the sibling tree of storage `id` in order, checking the order.
      std::vector<std::pair<uint32_t, uint32_t>> stack;  // node, depth
      std::vector<uint32_t> order;
      std::function<bool(uint32_t, uint32_t)> walk = [&](uint32_t node, uint32_t depth) -> bool {
        if (node == kNoEntry) return true;
        if (node >= entries.size()) return Fail("link out of range");
        if (seen[node]) return Fail("entry reached twice");
        seen[node] = 1;
        if (entries[node].type != 1 && entries[node].type != 2) return Fail("bad entry type in tree");
        if (depth > result.max_depth) result.max_depth = depth;
        if (!walk(entries[node].left, depth + 1)) return false;
        order.push_back(node);
        return walk(entries[node].right, depth + 1);
      };
      if (!walk(entries[id].child, 1)) return false;
      for (size_t i = 1; i < order.size(); ++i)
        if (CompareNames(entries[order[i - 1]].name, entries[order[i]].name) >= 0) return Fail("tree out of order");
      for (uint32_t node : order) {
        const DirEntry& e = entries[node];
        if (e.type == 1) {
          if (!storage(node)) return false;
          continue;
        }
        if (e.size >= kMiniStreamCutoff) {
          std::vector<uint32_t> chain;
          if (!Chain(e.start, &chain, "stream")) return false;
          if (chain.size() < (e.size + 511) / 512) return Fail("stream chain short");
          if (chain.size() > (e.size + 511) / 512) ++result.overlong_chains;
        } else {
          uint64_t n = 0;
          for (uint32_t m = e.start; m != kEndOfChain; m = mini_fat[m], ++n) {
            if (m >= mini_fat.size() || (m + 1) * 64ull > entries[0].size) return Fail("mini chain");
            if (mini_used[m]) return Fail("mini sector used twice");
            mini_used[m] = 1;
          }
          if (n < (e.size + 63) / 64) return Fail("mini chain short");
          if (n > (e.size + 63) / 64) ++result.overlong_chains;
        }
      }
      return true;
    };
    if (!storage(0)) return false;
    for (uint32_t s = 0; s < fat.size() && s < used.size(); ++s)
      if (fat[s] != kFreeSector && !used[s]) ++result.leaked_sectors;
    for (uint32_t m = 0; m < mini_fat.size(); ++m)
      if (mini_fat[m] != kFreeSector && !mini_used[m]) ++result.leaked_mini;
    return true;
  }
};

}  // namespace

FileCheck CheckFile(const std::string& path) {
  Checker c;
  c.bytes = ReadFileBytes(path);
  c.result.ok = c.Run();
  return c.result;
}

}  // namespace vantrel::storage::testing
