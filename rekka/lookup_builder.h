// Building lookup tables: one pass over every bucket of a catalogue for any
// number of fields at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/hresult.h"
#include "rekka/byte_io.h"
#include "rekka/codec_status.h"
#include "rekka/lookup_form.h"

namespace rekka {

class CatalogueFile;

// Groups the discs of a catalogue by the values of one field: texts without
// regard to case (keeping the case of the first disc met), integers by
// value, and missing fields, empty texts and 0 in the no-value group.
// Groups and keys stay in the order met.
class LookupTableBuilder {
 public:
  explicit LookupTableBuilder(uint32_t field_hash) : hash_(field_hash) {
    text_groups_.reserve(1024);
  }
  uint32_t hash() const { return hash_; }

  void AddNoValue(uint32_t key);
  void AddInteger(uint32_t key, int32_t value);
  void AddText(uint32_t key, std::string_view text);

  const std::vector<LookupGroup>& groups() const { return groups_; }

 private:
  uint32_t hash_;
  uint32_t NewTextGroup(std::string_view text, std::string folded);

  std::vector<LookupGroup> groups_;
  // Text groups by a 64-bit hash of the case-folded text; the folded text of
  // each group confirms a match, and the rare texts whose hashes collide
  // with another group's go to `collided_`.
  std::unordered_map<uint64_t, uint32_t> text_groups_;
  std::vector<std::string> folded_;  // per group; empty for non-text groups
  std::unordered_map<std::string, uint32_t> collided_;
  std::unordered_map<int32_t, uint32_t> integer_groups_;
  int64_t no_value_group_ = -1;
  std::string key_scratch_;
};

// Feeds every record of one bucket to the builders. kOk or the bucket's
// damage.
CodecStatus AddBucketToLookups(std::string_view bucket, std::vector<LookupTableBuilder>* builders);

// Rebuilds the lookup streams "lookup_<name>" of the given field names (UTF-16
// names, UTF-8 for hashing) inside an open catalogue: the streams are
// created empty first; a damaged bucket stops the build before anything is
// written (E_FAIL), leaving them empty.
HRESULT RebuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names);

}  // namespace rekka
