// Makes the disc list of an open catalogue file. A current stored disc list
// ("disc_list") is taken as it is. Else, when the file's artist
// lookup table ("lookup_Artist") is current, the list is made from it: every
// disc's letter and the letters' counts come from the table, and only the
// buckets of the discs a page shows are read, when it shows them. Otherwise
// every bucket is read, and the artist table and the disc list that the same
// pass yields are stored for the next list (and the browser's content tree).
//
// The table groups artists without regard to case, which never moves a disc
// to another letter; the discs of its no-value group (no "Artist", an empty
// text or 0) are filed by reading their records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rekka/lookup_form.h"
#include "rekka/pages/disc_list.h"

namespace rekka::pages {

class DiscListReader final : public LetterSource {
 public:
  // `file` is open and locked for as long as the reader is used. A reader
  // for a catalogue opened read only takes no cache stream (they may list
  // discs that are lost), reads every bucket that can be read and stores
  // nothing.
  explicit DiscListReader(CatalogueFile* file, bool read_only = false)
      : file_(file), read_only_(read_only) {}

  // The list of the file as it is now; a bucket that cannot be read leaves
  // the discs read before it.
  std::shared_ptr<const CDiscList> Read();
  // Stores the artist table and the disc list that Read() made by reading
  // every bucket (none when it used a current one, or met a damaged bucket).
  // A failure leaves the old ones, which stay stale; the pages do not
  // depend on them.
  void StoreDerivedStreams();

  void ReadLetter(const std::vector<uint32_t>& ids, size_t letter, TextArena* texts,
                  std::vector<ListedDisc>* out) override;

 private:
  // Reads "disc_list" once; true when it is current.
  bool LoadStoredList();
  std::shared_ptr<const CDiscList> ReadFromStoredList();
  std::shared_ptr<const CDiscList> ReadFromArtistTable();
  // The chosen discs of the buckets that hold `ids` (sorted, each once).
  void ReadBuckets(const std::vector<uint32_t>& ids, const DiscChoice& choice, TextArena* texts,
                   std::vector<ListedDisc>* out);

  std::shared_ptr<const CDiscList> ReadWhatCanBeRead();

  CatalogueFile* file_;
  bool read_only_;
  std::string bucket_;  // bytes of the bucket being read
  bool table_made_ = false;
  std::vector<LookupGroup> table_;
  std::string list_;  // encoded, when made by reading every bucket
  bool stored_list_loaded_ = false;
  std::string stored_list_;  // the current stored list, or empty
};

}  // namespace rekka::pages
