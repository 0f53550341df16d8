// Arbitrary bytes as every stream form of a catalogue: bucket, record,
// lookup table, disc list, journal and root header. Nothing may crash, hang or read out
// of bounds; a rewrite of a bucket that decodes must decode again, and what a
// batch keeps of a bucket and the lookup by id agree with the rewrite and
// the scan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/disc_listing.h"
#include "rekka/field_hash.h"
#include "rekka/lookup_builder.h"
#include "rekka/lookup_form.h"
#include "rekka/pending_bucket.h"
#include "rekka/record_form.h"
#include "rekka/root_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace rekka;

  std::vector<StoredRecord> records;
  if (Ok(SplitBucket(bytes, &records))) {
    for (const StoredRecord& r : records) {
      std::string_view form;
      bool found = false;
      if (!Ok(FindInBucket(bytes, r.id, &form, &found)) || !found) std::abort();
      ByteReader reader(r.form);
      FieldList fields;
      if (!Ok(DecodeRecord(&reader, &fields))) std::abort();
    }
  }
  std::string_view new_form("\1\0\0\0\1\0\0\0\3\0\7\0\0\0", 14);
  BucketRewrite rewrite;
  uint32_t key = size >= 12 ? static_cast<uint32_t>(data[8] | (data[9] << 8) | (data[10] << 16) |
                                                    (static_cast<uint32_t>(data[11]) << 24))
                            : 1;
  const std::string_view* forms[] = {&new_form, nullptr};
  for (const std::string_view* form : forms) {
    if (Ok(RewriteBucket(bytes, true, key, form, &rewrite))) {
      std::vector<StoredRecord> again;
      if (!Ok(SplitBucket(rewrite.content, &again))) std::abort();
      if (again.size() != rewrite.kept + (form ? 1 : 0)) std::abort();
    }
    PendingBucket pending;
    const bool started = Ok(PendingBucket::Start(std::string(bytes), true, false, &pending));
    if (started != Ok(RewriteBucket(bytes, true, key, form, &rewrite))) std::abort();
    if (started) {
      if (form) {
        pending.Save(key, *form);
      } else {
        pending.Delete(key);
      }
      std::string written;
      pending.Write(&written);
      if (written != rewrite.content || pending.cut() != rewrite.cut) std::abort();
    }
  }
  const BucketLookup lookup(bytes);
  for (uint32_t id : {key, 1u}) {
    std::string_view want, got;
    bool want_found = false, got_found = false;
    if (lookup.Find(id, &got, &got_found) != FindInBucket(bytes, id, &want, &want_found) ||
        got_found != want_found || got.data() != want.data()) {
      std::abort();
    }
  }
  std::vector<LookupTableBuilder> builders{LookupTableBuilder(FieldHash("Artist")),
                                           LookupTableBuilder(FieldHash("Category"))};
  AddBucketToLookups(bytes, &builders);

  ByteReader reader(bytes);
  FieldList fields;
  DecodeRecord(&reader, &fields);
  uint32_t stamp = 0;
  std::vector<LookupGroupView> groups;
  if (Ok(DecodeLookupTable(bytes, &stamp, &groups))) {
    for (const LookupGroupView& g : groups) {
      for (uint32_t i = 0; i < g.key_count; ++i) (void)g.KeyAt(i);
    }
  }
  // A disc list made from a bucket reads back as the same discs.
  DiscListBuilder list;
  if (list.AddBucket(bytes)) {
    std::string encoded;
    list.Encode(7, &encoded);
    if (!Ok(VisitDiscList(encoded, [](const ListedDisc&) {}))) std::abort();
  }
  VisitDiscList(bytes, [bytes](const ListedDisc& d) {
    if (d.title.data() + d.title.size() > bytes.data() + bytes.size()) __builtin_trap();
  });
  JournalEntry entry;
  DecodeJournal(bytes, &entry);
  JournalContents journal;
  ReadJournal(bytes, &journal);
  for (const JournalEntry& e : journal.entries) {
    if (e.offset + e.content.size() > bytes.size()) __builtin_trap();
  }
  bool has_stamp = false;
  DecodeRoot(bytes, &stamp, &has_stamp);
  return 0;
}
