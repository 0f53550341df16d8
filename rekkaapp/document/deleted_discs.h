// The disc records deleted during this session, kept whole (every field in
// its stored order) so that Undo can put the last one back as it was.
// Attachments (the cover) stay in the catalogue when a disc is deleted and
// need no copy here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "include/catalogue.h"

namespace rekkaapp {

struct KeptField {
  uint32_t hash = 0;
  bool is_text = false;
  int32_t number = 0;
  std::string text;  // UTF-8
};

struct DeletedDisc {
  uint32_t id = 0;
  std::vector<KeptField> fields;
};

// Reads every field of the disc record; false when it cannot be read whole.
bool ReadWholeDisc(ICatalogue* db, uint32_t disc, DeletedDisc* out);

// Writes the record back under its id. S_OK, E_ACCESSDENIED when a disc with
// that id is in the catalogue again (it is never overwritten), or the
// server's error.
HRESULT PutDiscBack(ICatalogue* db, const DeletedDisc& disc);

class DeletedDiscs {
 public:
  // The most kept; older ones are let go first.
  static constexpr size_t kKept = 50;

  void Keep(DeletedDisc disc);
  bool empty() const { return kept_.empty(); }
  const DeletedDisc& last() const { return kept_.back(); }
  void DropLast() { kept_.pop_back(); }
  void Clear() { kept_.clear(); }

 private:
  std::deque<DeletedDisc> kept_;
};

}  // namespace rekkaapp
