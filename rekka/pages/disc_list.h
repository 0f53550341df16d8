// CDiscList: every disc of one catalogue with its artist and title only,
// filed by letter and sorted by artist, then title, without regard to letter
// case. Letter pages and the index are made from it; it carries the
// catalogue's time stamp from when it was read, so that a cached list can be
// checked for being current.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "rekka/disc_listing.h"

namespace rekka {
class CatalogueFile;
class LookupTableBuilder;
}

namespace rekka::pages {

// Letter filters: 'A'..'Z' for artists beginning with that letter, and
inline constexpr char kFilterAll = '$';     // the index page: matches no disc
inline constexpr char kFilterDigits = '0';  // artists beginning with 0-9
inline constexpr char kFilterOther = '|';   // all other artists

using rekka::ListedDisc;
using rekka::TextArena;

// The letter index in page order: digits, A..Z, other.
inline constexpr size_t kLetterCount = 28;
char LetterAt(size_t index);
// Position of a filter in that order; kLetterCount for the index filter.
size_t LetterIndexOf(char filter);

// Whether a disc whose artist text is `artist` is listed under `filter`:
// its first byte, a small letter taken as capital, equals a letter filter;
// is 0-9 for the digit filter; is anything else (an empty text too) for
// "other". The index filter matches no disc.
bool MatchesFilter(std::string_view artist, char filter);
// The position in the letter index under which an artist is listed.
size_t LetterIndexOfArtist(std::string_view artist);

// Reads the listed discs of one letter from the catalogue, for a list that
// knows them only by id until a page shows their letter.
class LetterSource {
 public:
  virtual ~LetterSource() = default;
  // Appends, in storage order, every disc whose id is in `ids` (in any
  // order, perhaps repeated) and whose artist files under letter index
  // `letter`.
  virtual void ReadLetter(const std::vector<uint32_t>& ids, size_t letter, TextArena* texts,
                          std::vector<ListedDisc>* out) = 0;
};

class CDiscList {
 public:
  // Every disc read: `discs` in storage order; their texts live in `texts`
  // (or elsewhere, for as long as the list).
  CDiscList(uint32_t time_stamp, std::vector<ListedDisc> discs, TextArena texts = {});
  // Discs known by letter only: per letter index the number of discs and
  // their ids; they are read from a LetterSource when a page first shows
  // the letter.
  CDiscList(uint32_t time_stamp, const std::array<uint32_t, kLetterCount>& counts,
            std::array<std::vector<uint32_t>, kLetterCount> ids);

  uint32_t time_stamp() const { return time_stamp_; }
  size_t size() const { return size_; }
  // Number of discs listed under a filter.
  uint32_t CountOf(char filter) const;
  // The discs listed under a filter in list order (by artist, then title,
  // as SortListedDiscs orders them); none for the index filter. A letter's
  // discs are read (from `source`, when the list holds only their ids) and
  // sorted the first time they are asked for, so that a page reads and
  // sorts only its own letter; several threads may ask at once.
  const std::vector<ListedDisc>& SortedOf(char filter, LetterSource* source = nullptr) const;

 private:
  struct Letter {
    uint32_t count = 0;
    mutable std::once_flag sorted;
    mutable std::vector<uint32_t> ids;      // of the discs not read yet
    mutable std::vector<ListedDisc> discs;  // storage order until sorted
    mutable TextArena texts;                // of discs read for this letter
  };

  uint32_t time_stamp_;
  size_t size_ = 0;
  TextArena texts_;
  std::array<Letter, kLetterCount> letters_;
};

// Sorts by artist, then title, comparing case-folded texts (ASCII and the
// capitals of the common European alphabets); equal discs keep their order.
void SortListedDiscs(std::vector<ListedDisc>* discs);

// Which discs of a bucket to take: those whose id is in `ids` (sorted) and
// whose artist files under letter index `letter` (kLetterCount: any), or,
// with `no_artist`, those without an artist value instead (the no-value
// group of a lookup table: no "Artist", an empty text or 0).
struct DiscChoice {
  const std::vector<uint32_t>* ids = nullptr;
  size_t letter = kLetterCount;
  bool no_artist = false;
};

// Appends artist and title of every record of one bucket stream's bytes
// (only the chosen ones, with `choice`), reading nothing but those two
// fields; `artists`, when given, gets every record's "Artist" as the lookup
// table builder takes it. A damaged bucket ends there: the discs before the
// damage stay. False when damage was met.
bool AppendBucketDiscs(std::string_view bucket, TextArena* texts, std::vector<ListedDisc>* out,
                       const DiscChoice* choice = nullptr, LookupTableBuilder* artists = nullptr);

// Every disc of an open catalogue file, unsorted, in storage order, and,
// with `artists`, their "Artist" values for a lookup table. A bucket that
// cannot be opened or read ends with its storage error; *damaged (may be
// null) tells whether a bucket was damaged.
HRESULT ReadListedDiscs(CatalogueFile* file, TextArena* texts, std::vector<ListedDisc>* out,
                        LookupTableBuilder* artists = nullptr, bool* damaged = nullptr);

}  // namespace rekka::pages
