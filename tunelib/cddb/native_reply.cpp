#include "tunelib/cddb/native_reply.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tunelib/cddb/field_scanner.h"
#include "tunelib/cddb/reply_text.h"

namespace vantrel::cddb {
namespace {

constexpr size_t kCategoryMax = 63;
constexpr int kTitleSlots = 100;

std::string Field(std::string_view raw) { return ReplyFieldToUtf8(TrimTrailingSpaces(raw)); }

// "%63s%lx %255[^<sep>\r\n]<sep> %255[^\r\n]": the number of fields matched.
// Without a separator ('\0') the artist is the whole rest of the line. With
// '/', a " / " on the line is the separator ("AC/DC / Back in Black").
int ScanMatch(std::string_view line, char separator, std::string* category, uint32_t* id,
              std::string* artist, std::string* title) {
  FieldScanner scan(line);
  if (!scan.Token(kCategoryMax, category)) return 0;
  if (!scan.Hex(id)) return 1;
  scan.SkipSpace();
  if (separator == '/' && scan.ArtistBeforeTitleSeparator(kFieldMax, artist)) {
    scan.SkipSpace();
    return scan.Until("\r\n", kFieldMax, title) ? 4 : 3;
  }
  std::string stop = "\r\n";
  if (separator != '\0') stop.push_back(separator);
  if (!scan.Until(stop, kFieldMax, artist)) return 2;
  if (separator == '\0' || !scan.Literal(separator)) return 3;
  scan.SkipSpace();
  if (!scan.Until("\r\n", kFieldMax, title)) return 3;
  return 4;
}

void Store(CddbMatch* match, const std::string& category, uint32_t id, const std::string& artist,
           const std::string& title) {
  match->category = Field(category);
  match->discId = id;
  match->artist = Field(artist);
  match->title = Field(title);
}

}  // namespace

int ParseReplyCode(std::string_view three) {
  if (three.size() != 3 || three[0] < '1' || three[0] > '5' || three[1] < '0' || three[1] > '3' ||
      three[2] < '0' || three[2] > '9') {
    throw CDDBException("malformed reply code");
  }
  return (three[0] - '0') * 100 + (three[1] - '0') * 10 + (three[2] - '0');
}

size_t ReplyAssembler::Feed(std::string_view data) {
  size_t taken = 0;
  while (taken < data.size() && !done_) {
    char c = data[taken++];
    if (text_.size() < kReplyTextMax) {
      text_.push_back(c);
    } else {
      cut_ = true;
    }
    if (!multi_line_) {
      done_ = c == '\n';
      continue;
    }
    if (dot_state_ == 1) {
      done_ = c == '\n';
      dot_state_ = c == '\r' ? 2 : 0;
    } else if (dot_state_ == 2) {
      done_ = c == '\n';
      dot_state_ = 0;
    } else if (at_line_start_ && c == '.') {
      dot_state_ = 1;
    }
    at_line_start_ = c == '\n';
  }
  if (done_ && cut_) {
    // A line cut in two would read as damage: keep the complete lines only.
    const size_t last_line_end = text_.rfind('\n');
    if (last_line_end != std::string::npos) text_.resize(last_line_end + 1);
  }
  return taken;
}

bool NextLine(std::string_view* rest, std::string_view* line) {
  size_t end = rest->find('\n');
  if (end == std::string_view::npos) return false;
  *line = rest->substr(0, end);
  rest->remove_prefix(end + 1);
  return true;
}

int ParseInexactMatches(std::string_view text, CddbMatch* matches, int max_matches) {
  std::string_view rest = text;
  std::string_view line;
  if (!NextLine(&rest, &line)) throw CDDBException("inexact match reply without status line end");
  int stored = 0;
  while (stored < max_matches && !rest.empty()) {
    if (!NextLine(&rest, &line)) throw CDDBException("match line without line end");
    if (!line.empty() && line[0] == '.') break;
    std::string category, artist, title;
    uint32_t id = 0;
    if (ScanMatch(line, '/', &category, &id, &artist, &title) < 3) {
      throw CDDBException("unparsable match line");
    }
    Store(&matches[stored++], category, id, artist, title);
  }
  return stored;
}

void ParseExactMatch(std::string_view text, CddbMatch* match) {
  std::string_view line = text.substr(0, text.find('\n'));
  std::string category, artist, title;
  uint32_t id = 0;
  if (ScanMatch(line, '/', &category, &id, &artist, &title) == 4 ||
      ScanMatch(line, ':', &category, &id, &artist, &title) == 4) {
    Store(match, category, id, artist, title);
    return;
  }
  title.clear();
  if (ScanMatch(line, '\0', &category, &id, &artist, &title) >= 3) {
    Store(match, category, id, artist, "");
    return;
  }
  throw CDDBException("unparsable exact match");
}

bool CollectTitles(std::string_view text, CddbMatch* match) {
  std::string_view rest = text;
  std::string_view line;
  if (!NextLine(&rest, &line)) return false;
  std::array<std::string, kTitleSlots> slots;
  int count = 0;
  std::string disc_title;
  while (!rest.empty()) {
    if (!NextLine(&rest, &line)) return false;
    if (!line.empty() && line[0] == '.') break;
    FieldScanner scan(line);
    int index = 0;
    std::string value;
    if (scan.Word("DTITLE=")) {
      disc_title += scan.Rest().substr(0, scan.Rest().find('\r'));
      continue;
    }
    if (!scan.Word("TTITLE") || !scan.Decimal(&index) || !scan.Literal('=') ||
        !scan.Until("\r\n", kFieldMax, &value)) {
      continue;
    }
    if (index >= kTitleSlots) return false;
    if (index < 0) continue;
    slots[static_cast<size_t>(index)] = Field(value);
    count = std::max(count, index + 1);
  }
  if (count == 0) return false;
  size_t size = static_cast<size_t>(std::max(match->trackCount, count));
  match->trackTitles.assign(size, std::string());
  std::move(slots.begin(), slots.begin() + count, match->trackTitles.begin());
  if (match->artist.empty() && match->title.empty()) SplitDiscTitle(disc_title, match);
  return true;
}

void SplitDiscTitle(std::string_view disc_title, CddbMatch* match) {
  size_t slash = disc_title.find(" / ");
  std::string_view artist = disc_title.substr(0, slash);
  std::string_view title = slash == std::string_view::npos ? artist : disc_title.substr(slash + 3);
  match->artist = ReplyFieldToUtf8(TrimTrailingSpaces(artist.substr(0, kFieldMax)));
  match->title = ReplyFieldToUtf8(TrimTrailingSpaces(title.substr(0, kFieldMax)));
}

}  // namespace vantrel::cddb
