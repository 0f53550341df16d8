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
  // Hash of a grouping key (CaseFoldKey); null means the builder's own
  // 64-bit FNV-1a. Texts whose keys hash alike are still told apart by their
  // keys, so a replaced hash (tests force collisions) changes no result.
  using KeyHash = uint64_t (*)(std::string_view key);

  explicit LookupTableBuilder(uint32_t field_hash, KeyHash key_hash = nullptr)
      : hash_(field_hash), key_hash_(key_hash) {}
  uint32_t hash() const { return hash_; }

  void AddNoValue(uint32_t key);
  void AddInteger(uint32_t key, int32_t value);
  void AddText(uint32_t key, std::string_view text);

  // The groups with their keys (the keys added so far are sorted into them).
  const std::vector<LookupGroup>& groups();

 private:
  struct TextSlot {
    uint64_t hash;
    uint32_t group;  // kEmptySlot when unused
    uint32_t length;  // of the group's first text, kept at text_pool_[offset]
    uint64_t offset;
  };
  static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

  void Append(uint32_t group, uint32_t key) { pending_.push_back((uint64_t{group} << 32) | key); }
  uint32_t FindOrAddText(std::string_view text, bool ascii, uint64_t h);
  bool SameText(const TextSlot& slot, std::string_view text, bool ascii) const;
  void GrowSlots();

  uint32_t hash_;
  KeyHash key_hash_;
  std::vector<LookupGroup> groups_;
  // Text groups in an open-addressing table by the hash of their key; the
  // key itself is kept for groups of non-ASCII texts (ASCII ones compare
  // their first text without regard to ASCII case).
  std::vector<TextSlot> slots_;
  size_t text_groups_ = 0;
  std::string text_pool_;  // the first text of each text group, one after another
  std::vector<std::string> folded_;  // per group; empty but for non-ASCII texts
  std::unordered_map<int32_t, uint32_t> integer_groups_;
  int64_t no_value_group_ = -1;
  std::string key_scratch_;
  // (group << 32 | key) in the order added, sorted into the groups by groups().
  std::vector<uint64_t> pending_;
};

// Feeds every record of one bucket to the builders. kOk or the bucket's
// damage.
CodecStatus AddBucketToLookups(std::string_view bucket, std::vector<LookupTableBuilder>* builders);

// Rebuilds the lookup streams "lookup_<name>" of the given field names (UTF-16
// names, UTF-8 for hashing) inside an open catalogue: the streams are
// created empty first; a damaged bucket stops the build before anything is
// written (E_FAIL), leaving them empty. With `with_disc_list` the same pass
// also stores the disc list (disc_listing.h).
HRESULT RebuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names,
                            bool with_disc_list = false);

// Writes the table of field `name` (UTF-16) made from `groups`, current at
// the file's time stamp, replacing the stream "lookup_<name>".
HRESULT StoreLookupTable(CatalogueFile* file, const std::u16string& name,
                         const std::vector<LookupGroup>& groups);

// The tables of the given fields over the buckets as this access sees them
// (changes not yet written included), each encoded current at the file's
// time stamp, and with `disc_list` the stored disc list (disc_listing.h)
// from the same pass. E_FAIL for a damaged bucket.
HRESULT BuildLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names,
                          std::vector<std::string>* tables, std::string* disc_list = nullptr);

// Writes a cache stream whose first DWORD is the time stamp it is current
// at (a table BuildLookupTables encoded as "lookup_<name>", the disc list)
// into the top level, the stamp last.
HRESULT StoreStampedStream(CatalogueFile* file, const std::u16string& stream_name, const std::string& bytes);

}  // namespace rekka
