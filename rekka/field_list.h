// The fields of one record in memory, in their stored order. Texts (UTF-8)
// are kept in one pool owned by the list, so that decoding a record costs two
// allocations however many fields it has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rekka {

// Field kinds: the variant type codes of the component model.
inline constexpr uint16_t kKindInteger = 3;  // VT_I4
inline constexpr uint16_t kKindText = 8;     // VT_BSTR

struct FieldEntry {
  uint32_t hash;
  uint16_t kind;
  int32_t integer;       // kind kKindInteger
  uint32_t text_offset;  // kind kKindText: bytes of the pool
  uint32_t text_size;
};

class FieldList {
 public:
  const std::vector<FieldEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The first field with this hash, or null.
  const FieldEntry* Find(uint32_t hash) const;
  std::string_view TextOf(const FieldEntry& entry) const {
    return std::string_view(texts_).substr(entry.text_offset, entry.text_size);
  }

  // Replace in place (possibly changing the kind) or append.
  void PutInteger(uint32_t hash, int32_t value);
  void PutText(uint32_t hash, std::string_view text);
  // Appends without looking for an existing field (decoding keeps the stored
  // form as it is, duplicates included).
  void AppendInteger(uint32_t hash, int32_t value);
  void AppendText(uint32_t hash, std::string_view text);
  // Removes the first field with this hash; false when there is none.
  bool Delete(uint32_t hash);
  void Clear();
  void Reserve(size_t fields, size_t text_bytes);

 private:
  FieldEntry* FindMutable(uint32_t hash);
  uint32_t StoreText(std::string_view text);
  void CompactIfWasteful();

  std::vector<FieldEntry> entries_;
  std::string texts_;
  size_t dead_text_bytes_ = 0;
};

}  // namespace rekka
