// Framing and parsing of replies of the CDDB line protocol, apart from the
// socket so that they are tested and fuzzed on plain bytes.
//
// A reply is a three-digit code followed by text: single-line replies end
// with the first line feed, multi-line replies with a line holding only "."
// (after "\r\n" or "\n"). At most kReplyTextMax bytes of a reply are kept:
// a longer reply keeps the complete lines within the limit and the rest is
// received and dropped. The text starts with the rest of the status line.
// Functions that throw, throw CDDBException.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tunelib/cddb/cddb_client.h"

namespace vantrel::cddb {

inline constexpr size_t kReplyTextMax = 32678;

// The value of a reply code; throws unless the first digit is 1..5, the
// second 0..3 and the third a digit. A second digit of 3 announces that the
// server closes the connection: "230" answers quit, "431" a refused hello.
int ParseReplyCode(std::string_view three);

class ReplyAssembler {
 public:
  explicit ReplyAssembler(bool multi_line) : multi_line_(multi_line) {}
  // Takes bytes up to and including the end of the reply; returns how many
  // were taken. Bytes after the end stay with the caller.
  size_t Feed(std::string_view data);
  bool done() const { return done_; }
  const std::string& text() const { return text_; }

 private:
  bool multi_line_;
  bool done_ = false;
  bool cut_ = false;  // bytes past kReplyTextMax were dropped
  bool at_line_start_ = false;
  int dot_state_ = 0;  // 1: "." at a line start, 2: ".\r"
  std::string text_;
};

// Splits off the next line of `rest`; false when no line feed follows.
// The line excludes its line feed.
bool NextLine(std::string_view* rest, std::string_view* line);

// Text of a 211 reply: fills up to `max_matches` records (category, id,
// artist, title) and returns how many. Throws on a missing status line end,
// a line without its line feed or a line with fewer than three fields.
int ParseInexactMatches(std::string_view text, CddbMatch* matches, int max_matches);

// Text of a 200 reply: category, id, artist and title of the one match, in
// the slash, colon and artist-only forms. Throws when none fits.
void ParseExactMatch(std::string_view text, CddbMatch* match);

// Text of a 210 read reply: the TTITLE lines into match->trackTitles. False
// for no titles, an index of 100 or more, a missing line end; the record's
// titles are then left unset. A record read without a query before it (no
// artist, no title) takes them from the DTITLE lines.
bool CollectTitles(std::string_view text, CddbMatch* match);

// "Artist / Title" of a DTITLE into the record; without " / " the whole text
// is both, as in xmcd files.
void SplitDiscTitle(std::string_view disc_title, CddbMatch* match);

}  // namespace vantrel::cddb
