// The template language of the catalogue pages. A template is HTML with
// tags between percent signs ("%ARTIST%"); expanding it copies the text and
// puts each tag's value in its place. "%%" gives "%"; a "%" without a
// closing one ends the text there. Values are never scanned again. Tag
// names are compared without regard to case; which tags exist depends on
// the template's name (its context):
//
//   disc, qdisc      ARTIST TITLE DISCURL TIME COMMENT COVER TRACKS RELDATE
//                    LABEL MONOSTEREO STUDIOLIVE CATEG
//   track, dtrack    DISPNAME TRACKURL DISCURL ARTIST ZARTIST COMMENT
//                    TRACKNUM DISCTITLE LYRIC TITLE TIME, and the recording
//                    details COMPOSER AUTHOR PERFORMER STUDIO ENGINEER
//                    PRODUCER RECORDINGDATE TOUR
//   alitem, dalitem  ALITEMURL ALITEM ALITEMCOUNT
//   allist           ALLIST DISCCOUNT
//   query            ALLIST DISCLIST
//   cover            COVERURL
//   every template   TOPURL
//
// TIME of a disc is its playing time, the sum of its tracks' times (empty
// when none is known, as on letter pages, which load no track fields).
//
// Counts in words: "%TAG|one|other%" gives the text "one" when TAG's value
// is 1 and "other" for any other value, so that a template can say
// "%DISCCOUNT% %DISCCOUNT|disc|discs%". The forms are template text, put in
// as written; a tag with one bar or more than two is unknown.
//
// Any other tag shows as "?TAG?". Every text taken from a record or an
// address is escaped for HTML (addresses for use inside an attribute).
// List tags expand the smaller templates: TRACKS "dtrack" per track, COVER
// "cover", ALLIST "alitem"/"dalitem" per letter, DISCLIST "qdisc" per disc.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "rekka/pages/disc_fields.h"
#include "rekka/pages/disc_list_cache.h"
#include "rekka/pages/template_cache.h"

namespace rekka::pages {

// What the tags need besides the current disc.
class PageServices {
 public:
  virtual ~PageServices() = default;
  // The sorted disc list of the catalogue; null when it cannot be had.
  // Asked at most once per expander, when a tag first needs it.
  virtual SharedDiscList DiscList() = 0;
  // Where a list that knows some letters' discs only by id reads them;
  // null when every list it hands out holds all its discs.
  virtual LetterSource* Letters() { return nullptr; }
  // A listed disc as the current disc of "qdisc" (artist and title only).
  virtual std::unique_ptr<DiscFields> FieldsOfListed(const ListedDisc& disc) = 0;
  // Writes a cover picture to a new file; false when none could be made.
  virtual bool WriteCover(std::string_view bytes, std::string* file_name) = 0;
};

// Tracks listed by TRACKS at most (a CD has up to 99).
inline constexpr int32_t kMaxListedTracks = 999;
// A page stops growing at this size (a template and a catalogue made to
// blow up stay bounded).
inline constexpr size_t kDefaultOutputLimit = size_t{256} << 20;

class TemplateExpander {
 public:
  // `path` is the decoded catalogue path of the address.
  TemplateExpander(TemplateSource* templates, PageServices* services, std::string path);

  void set_disc(const DiscFields* disc) { disc_ = disc; }
  void set_track(int32_t track) { track_ = track; }
  void set_filter(char filter) { filter_ = filter; }
  void set_output_limit(size_t limit) { limit_ = limit; }

  // The expansion of template `name`. A template that cannot be read gives
  // an error text instead: a whole page when full_page is set.
  std::string Expand(std::string_view name, bool full_page);

 private:
  enum class Context { kNone, kDisc, kTrack, kLetter, kIndex, kQuery, kCover };
  static Context ContextOf(std::string_view name);

  void ExpandInto(std::string_view name, bool full_page, std::string* out);
  void AppendTag(Context context, std::string_view tag, std::string* out);
  // The value of a tag (its name in capitals); false when it is unknown.
  bool AppendValue(Context context, const std::string& name, std::string* out);
  bool AppendCountForm(Context context, std::string_view tag, std::string* out);
  bool AppendDiscTag(std::string_view tag, std::string* out);
  bool AppendTrackTag(std::string_view tag, std::string* out);
  bool AppendLetterTag(std::string_view tag, std::string* out);
  bool AppendListTag(Context context, std::string_view tag, std::string* out);
  bool AppendCoverTag(std::string_view tag, std::string* out);

  void AppendTracks(std::string* out);
  void AppendDiscTime(std::string* out);
  void AppendLetterIndex(std::string* out);
  void AppendDiscList(std::string* out);
  void AppendAddress(const std::string& address, std::string* out);
  std::string TrackField(std::string_view base) const;
  const CDiscList* List();
  bool Full(const std::string& out) const { return out.size() >= limit_; }

  TemplateSource* templates_;
  PageServices* services_;
  std::string path_;
  const DiscFields* disc_ = nullptr;
  int32_t track_ = -1;
  char filter_;
  size_t limit_ = kDefaultOutputLimit;
  bool list_asked_ = false;
  SharedDiscList list_;
  int64_t list_ms_ = 0;                                    // when the list was looked up or built
  std::map<std::string, TemplateText, std::less<>> seen_;  // this page's templates
};

// Milliseconds of a steady clock, for the "PROFILE:" messages.
int64_t TickMs();

}  // namespace rekka::pages
