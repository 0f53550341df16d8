#include "rekka/pages/template_expander.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/debug/debug_output.h"
#include "rekka/pages/html_escape.h"
#include "rekka/pages/page_address.h"

namespace rekka::pages {

namespace {

constexpr char kErrorPageHead[] = "<HTML><HEAD><TITLE>Error</TITLE></HEAD><BODY BGCOLOR=#ffffff>";
constexpr char kErrorText[] =
    "<FONT FACE=\"Verdana,Helvetica,Sans-Serif\" COLOR=Red SIZE=\"+2\">There was an error "
    "accessing template file<BR>";
constexpr char kErrorTextEnd[] = "<BR></FONT>";
constexpr char kErrorPageTail[] = "</BODY></HTML>";

std::string Upper(std::string_view tag) {
  std::string out(tag);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Frames (1/75 second) as minutes and seconds.
std::string PlayingTime(uint64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(frames / 4500),
                static_cast<unsigned long long>((frames / 75) % 60));
  return text;
}

std::string TrackTime(uint32_t frames) {
  if (frames == 0) return {};
  if (frames == 0xFFFFFFFFu) return "data track";
  return PlayingTime(frames);
}

// Recording details of a track: tag and the base of its field name.
const char* RecordingField(std::string_view tag) {
  static constexpr std::pair<std::string_view, const char*> kFields[] = {
      {"COMPOSER", "Composer"},           {"AUTHOR", "Author"},
      {"PERFORMER", "Performer"},         {"STUDIO", "Studio"},
      {"ENGINEER", "Engineer"},           {"PRODUCER", "Producer"},
      {"RECORDINGDATE", "RecordingDate"}, {"TOUR", "Tour"}};
  for (const auto& [name, field] : kFields) {
    if (tag == name) return field;
  }
  return nullptr;
}

}  // namespace

int64_t TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TemplateExpander::TemplateExpander(TemplateSource* templates, PageServices* services,
                                   std::string path)
    : templates_(templates), services_(services), path_(std::move(path)), filter_(kFilterAll) {}

TemplateExpander::Context TemplateExpander::ContextOf(std::string_view name) {
  if (name == "disc" || name == "qdisc") return Context::kDisc;
  if (name == "track" || name == "dtrack") return Context::kTrack;
  if (name == "alitem" || name == "dalitem") return Context::kLetter;
  if (name == "allist") return Context::kIndex;
  if (name == "query") return Context::kQuery;
  if (name == "cover") return Context::kCover;
  return Context::kNone;
}

std::string TemplateExpander::Expand(std::string_view name, bool full_page) {
  std::string out;
  out.reserve(0x4000);
  ExpandInto(name, full_page, &out);
  return out;
}

void TemplateExpander::ExpandInto(std::string_view name, bool full_page, std::string* out) {
  TemplateText text;
  auto seen = seen_.find(name);
  if (seen != seen_.end()) {
    text = seen->second;
  } else {
    std::string file_name;
    if (!templates_->Get(name, &text, &file_name)) {
      if (full_page) out->append(kErrorPageHead);
      out->append(kErrorText);
      AppendEscapedHtml(out, file_name, false);
      out->append(kErrorTextEnd);
      if (full_page) out->append(kErrorPageTail);
      return;
    }
    seen_.emplace(std::string(name), text);
  }
  Context context = ContextOf(name);
  std::string_view rest = *text;
  while (!rest.empty() && !Full(*out)) {
    size_t open = rest.find('%');
    if (open == std::string_view::npos) {
      out->append(rest);
      break;
    }
    out->append(rest.substr(0, open));
    size_t close = rest.find('%', open + 1);
    if (close == std::string_view::npos) break;  // an unclosed tag ends the text
    std::string_view tag = rest.substr(open + 1, close - open - 1);
    if (tag.empty()) {
      out->push_back('%');
    } else {
      AppendTag(context, tag, out);
    }
    rest.remove_prefix(close + 1);
  }
  if (out->size() > limit_) out->resize(limit_);
}

void TemplateExpander::AppendTag(Context context, std::string_view tag, std::string* out) {
  const bool known = tag.find('|') != std::string_view::npos
                         ? AppendCountForm(context, tag, out)
                         : AppendValue(context, Upper(tag), out);
  if (!known) {
    out->push_back('?');
    out->append(tag);
    out->push_back('?');
  }
}

bool TemplateExpander::AppendValue(Context context, const std::string& name, std::string* out) {
  if (name == "TOPURL") {
    AppendAddress(IndexAddress(path_), out);
    return true;
  }
  switch (context) {
    case Context::kDisc:
      return AppendDiscTag(name, out);
    case Context::kTrack:
      return AppendTrackTag(name, out);
    case Context::kLetter:
      return AppendLetterTag(name, out);
    case Context::kIndex:
    case Context::kQuery:
      return AppendListTag(context, name, out);
    case Context::kCover:
      return AppendCoverTag(name, out);
    case Context::kNone:
      break;
  }
  return false;
}

bool TemplateExpander::AppendCountForm(Context context, std::string_view tag, std::string* out) {
  const size_t first = tag.find('|');
  const size_t second = tag.find('|', first + 1);
  if (second == std::string_view::npos || tag.find('|', second + 1) != std::string_view::npos) {
    return false;
  }
  std::string value;
  if (!AppendValue(context, Upper(tag.substr(0, first)), &value)) return false;
  out->append(value == "1" ? tag.substr(first + 1, second - first - 1) : tag.substr(second + 1));
  return true;
}

void TemplateExpander::AppendAddress(const std::string& address, std::string* out) {
  AppendEscapedAttribute(out, address);
}

bool TemplateExpander::AppendDiscTag(std::string_view tag, std::string* out) {
  if (!disc_)
    return tag == "ARTIST" || tag == "TITLE" || tag == "DISCURL" || tag == "TIME" ||
           tag == "COMMENT" || tag == "COVER" || tag == "TRACKS" || tag == "RELDATE" ||
           tag == "LABEL" || tag == "MONOSTEREO" || tag == "STUDIOLIVE" || tag == "CATEG";
  const DiscFields& r = *disc_;
  if (tag == "ARTIST") {
    AppendEscapedHtml(out, r.TextOr("Artist", "Unknown Artist"), false);
  } else if (tag == "TITLE") {
    AppendEscapedHtml(out, r.TextOr("Title", "Unknown CD"), false);
  } else if (tag == "DISCURL") {
    AppendAddress(DiscAddress(path_, r.id()), out);
  } else if (tag == "TIME") {
    AppendDiscTime(out);
  } else if (tag == "COMMENT") {
    AppendEscapedHtml(out, r.TextOr("UserComment", ""), true);
  } else if (tag == "COVER") {
    if (r.HasCover()) ExpandInto("cover", false, out);
  } else if (tag == "TRACKS") {
    AppendTracks(out);
  } else if (tag == "RELDATE") {
    AppendEscapedHtml(out, r.FilledOr("ReleaseDate", "N/A"), false);
  } else if (tag == "LABEL") {
    AppendEscapedHtml(out, r.FilledOr("Label", "N/A") + " " + r.TextOr("Number", ""), false);
  } else if (tag == "MONOSTEREO") {
    out->append(r.IntegerOr("Mono", 0) != 0 ? "Mono" : "Stereo");
  } else if (tag == "STUDIOLIVE") {
    out->append(r.IntegerOr("Live", 0) != 0 ? "Live" : "Studio");
  } else if (tag == "CATEG") {
    AppendEscapedHtml(out, r.TextOr("Category", "N/A"), false);
  } else {
    return false;
  }
  return true;
}

void TemplateExpander::AppendTracks(std::string* out) {
  int32_t count = disc_->IntegerOr("TrackCount", 0);
  if (count > kMaxListedTracks) count = kMaxListedTracks;
  int32_t saved = track_;
  for (int32_t t = 0; t < count && !Full(*out); ++t) {
    track_ = t;
    ExpandInto("dtrack", false, out);
  }
  track_ = saved < 0 ? -1 : saved;
}

void TemplateExpander::AppendDiscTime(std::string* out) {
  int32_t count = disc_->IntegerOr("TrackCount", 0);
  if (count > kMaxListedTracks) count = kMaxListedTracks;
  uint64_t frames = 0;
  for (int32_t k = 1; k <= count; ++k) {
    // Data tracks (-1) and tracks of unknown length add nothing.
    const int32_t time = disc_->IntegerOr("Time" + std::to_string(k), 0);
    if (time > 0) frames += static_cast<uint32_t>(time);
  }
  if (frames > 0) out->append(PlayingTime(frames));
}

std::string TemplateExpander::TrackField(std::string_view base) const {
  std::string name(base);
  name += std::to_string(int64_t{track_} + 1);
  return name;
}

bool TemplateExpander::AppendTrackTag(std::string_view tag, std::string* out) {
  if (!disc_)
    return tag == "DISPNAME" || tag == "TRACKURL" || tag == "DISCURL" || tag == "ARTIST" ||
           tag == "ZARTIST" || tag == "COMMENT" || tag == "TRACKNUM" || tag == "DISCTITLE" ||
           tag == "LYRIC" || tag == "TITLE" || tag == "TIME" || RecordingField(tag);
  const DiscFields& r = *disc_;
  if (tag == "DISPNAME") {
    std::string artist = r.TextOr(TrackField("Artist"), "");
    if (artist == r.TextOr("Artist", "")) artist.clear();
    std::string name = r.TextOr(TrackField("Track"), "");
    if (!artist.empty()) {
      AppendEscapedHtml(out, artist, false);
      out->append(" / ");
    }
    AppendEscapedHtml(out, name, false);
  } else if (tag == "TRACKURL") {
    AppendAddress(TrackAddress(path_, r.id(), track_), out);
  } else if (tag == "DISCURL") {
    AppendAddress(DiscAddress(path_, r.id()), out);
  } else if (tag == "ARTIST") {
    std::string artist = r.TextOr(TrackField("Artist"), "");
    if (artist.empty()) artist = r.TextOr("Artist", "Unknown Artist");
    AppendEscapedHtml(out, artist, false);
  } else if (tag == "ZARTIST") {
    AppendEscapedHtml(out, r.TextOr(TrackField("Artist"), ""), false);
  } else if (tag == "COMMENT") {
    AppendEscapedHtml(out, r.TextOr(TrackField("UserComment"), ""), true);
  } else if (tag == "TRACKNUM") {
    out->append(std::to_string(int64_t{track_} + 1));
  } else if (tag == "DISCTITLE") {
    AppendEscapedHtml(out, r.TextOr("Title", "Unknown CD"), false);
  } else if (tag == "LYRIC") {
    if (r.IntegerOr(TrackField("Instrumental"), 0) != 0) {
      out->append("Instrumental");
    } else {
      std::string lyric = r.TextOr(TrackField("Lyric"), "");
      std::string_view trimmed = Trim(lyric);
      if (trimmed.empty()) {
        out->append("Lyrics not available");
      } else {
        AppendEscapedHtml(out, trimmed, true);
      }
    }
  } else if (tag == "TITLE") {
    std::string title = r.TextOr(TrackField("Track"), "");
    AppendEscapedHtml(out, title.empty() ? std::string("Unknown track") : title, false);
  } else if (const char* field = RecordingField(tag)) {
    AppendEscapedHtml(out, r.TextOr(TrackField(field), ""), false);
  } else if (tag == "TIME") {
    out->append(TrackTime(static_cast<uint32_t>(r.IntegerOr(TrackField("Time"), 0))));
  } else {
    return false;
  }
  return true;
}

bool TemplateExpander::AppendLetterTag(std::string_view tag, std::string* out) {
  bool letter = filter_ >= 'A' && filter_ <= 'Z';
  if (tag == "ALITEMURL") {
    AppendAddress(LetterAddress(path_, filter_), out);
  } else if (tag == "ALITEM") {
    if (letter) {
      out->push_back(filter_);
    } else {
      out->append(filter_ == kFilterDigits ? "0-9" : "other");
    }
  } else if (tag == "ALITEMCOUNT") {
    const CDiscList* list = List();
    out->append(std::to_string(list ? list->CountOf(filter_) : 0));
  } else {
    return false;
  }
  return true;
}

bool TemplateExpander::AppendListTag(Context context, std::string_view tag, std::string* out) {
  if (tag == "ALLIST") {
    AppendLetterIndex(out);
  } else if (context == Context::kIndex && tag == "DISCCOUNT") {
    const CDiscList* list = List();
    out->append(std::to_string(list ? list->size() : 0));
  } else if (context == Context::kQuery && tag == "DISCLIST") {
    AppendDiscList(out);
  } else {
    return false;
  }
  return true;
}

bool TemplateExpander::AppendCoverTag(std::string_view tag, std::string* out) {
  if (tag != "COVERURL") return false;
  std::string bytes, file_name;
  if (disc_ && disc_->ReadCover(&bytes) && services_->WriteCover(bytes, &file_name)) {
    AppendAddress("file:" + EncodeAddressPath(file_name), out);
  }
  return true;
}

const CDiscList* TemplateExpander::List() {
  if (!list_asked_) {
    list_asked_ = true;
    list_ = services_->DiscList();
    list_ms_ = TickMs();
  }
  return list_.get();
}

void TemplateExpander::AppendLetterIndex(std::string* out) {
  const CDiscList* list = List();
  char saved = filter_;
  for (size_t i = 0; i < kLetterCount && !Full(*out); ++i) {
    filter_ = LetterAt(i);
    bool has_discs = list && list->CountOf(filter_) > 0;
    ExpandInto(has_discs ? "alitem" : "dalitem", false, out);
  }
  filter_ = saved;
}

void TemplateExpander::AppendDiscList(std::string* out) {
  const CDiscList* list = List();
  if (list) {
    const DiscFields* saved = disc_;
    for (const ListedDisc& d : list->SortedOf(filter_, services_->Letters())) {
      if (Full(*out)) break;
      std::unique_ptr<DiscFields> fields = services_->FieldsOfListed(d);
      disc_ = fields.get();
      ExpandInto("qdisc", false, out);
    }
    disc_ = saved;
  }
  vantrel::debug::Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - list_ms_),
                         "Substitute complete");
}

}  // namespace rekka::pages
