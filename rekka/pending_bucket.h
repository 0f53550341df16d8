// A bucket that the saves and deletes of one batch change, as the batch
// keeps it: the bucket's stored bytes, untouched, and the records changed
// since, by disc id. A save or delete costs the size of its record; the
// bucket form is made once, by Write(), when the batch is written.
//
// Write() gives what RewriteBucket() (bucket_form.h) applied to the stored
// bucket change by change gives: the stored records of discs the batch did
// not change, in their order, then the records saved, in the order of their
// last save; cut() is that of the last change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rekka/codec_status.h"

namespace rekka {

class PendingBucket {
 public:
  // `stored`: the bucket's bytes (ignored when `exists` is false: no stream
  // yet). Checked as RewriteBucket() checks them: kBadEntry for a directory
  // entry not in the plain form, the decoding status for damage. `cut` is
  // what cut() says before the first change.
  static CodecStatus Start(std::string stored, bool exists, bool cut, PendingBucket* out);

  void Save(uint32_t key, std::string_view form);
  void Delete(uint32_t key);

  // The record FindInBucket() finds in the bucket as it now is.
  bool Find(uint32_t key, std::string_view* form) const;
  // Records the bucket now holds.
  size_t count() const { return live_; }
  // Whether the stream is to end where Write()'s content ends.
  bool cut() const { return cut_; }
  void Write(std::string* content) const;

  // Memory the changes take (the stored bytes and their index not counted:
  // they are the file's, held once per bucket the batch touches).
  size_t held_bytes() const { return held_; }

 private:
  struct StoredAt {
    uint32_t id;
    size_t size;
    size_t offset;
  };
  struct FirstCopy {
    size_t index;   // into stored_records_
    size_t copies;  // records with this id
  };
  struct Change {
    uint64_t order = 0;  // of the last change of this disc
    bool saved = false;  // else deleted
    std::string form;
  };

  // The change of `key`, its record so far no longer counted.
  Change* Touch(uint32_t key);
  void DropStaleSaves();

  std::string stored_;
  std::vector<StoredAt> stored_records_;
  std::unordered_map<uint32_t, FirstCopy> first_stored_;
  std::unordered_map<uint32_t, Change> changes_;
  // (disc, order) of every save in turn; an entry whose order is no longer
  // its disc's last change is stale.
  std::vector<std::pair<uint32_t, uint64_t>> saves_;
  uint64_t order_ = 0;
  size_t live_ = 0;
  bool cut_ = false;
  size_t held_ = 0;
};

}  // namespace rekka
