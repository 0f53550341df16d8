#include "tuneport/cddb_disc_rules.h"

#include <array>
#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "tuneport/text_rules.h"

namespace tuneport {

namespace {

constexpr std::array<std::string_view, 8> kVariousNames = {
    "various artists", "various",   "compilation",       "various.",
    "compilation.",    "various artists.", "<various>", "<various artists>"};

// Splits at the first separator; one in the first place does not count.
bool SplitAt(std::string_view text, std::string_view separator, DiscNames* names) {
  size_t at = text.find(separator);
  if (at == std::string_view::npos || at == 0) return false;
  names->artist = std::string(Trim(text.substr(0, at)));
  names->title = std::string(Trim(text.substr(at + separator.size())));
  return true;
}

void PutInt(ICatalogueRecord* record, std::u16string_view name, int32_t value) {
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  record->PutField(std::u16string(name).c_str(), &v);
}

void PutText(ICatalogueRecord* record, std::u16string_view name, std::string_view utf8) {
  VARIANT v = vantrel::com::MakeUtf8Variant(utf8);
  record->PutField(std::u16string(name).c_str(), &v);
  VariantClear(&v);
}

std::u16string Numbered(const char* base, size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%zu", base, n);
  return Widen(name);
}

}  // namespace

DiscNames SplitDiscTitle(std::string_view disc_title) {
  DiscNames names;
  // " / " is the file format's own separator, so a "/" inside a name
  // ("AC/DC / Back in Black") stays; older files without it split at the
  // first "/" or ":".
  if (!SplitAt(disc_title, " / ", &names) && !SplitAt(disc_title, "/", &names) &&
      !SplitAt(disc_title, ":", &names)) {
    names.artist = names.title = std::string(Trim(disc_title));
  }
  std::string lower = Lower(names.artist);
  for (std::string_view various : kVariousNames) {
    if (lower == various) {
      names.various = true;
      names.artist = "Various Artists";
      break;
    }
  }
  if (names.artist.empty()) names.artist = "Unknown Artist";
  if (names.title.empty()) names.title = "Unknown CD";
  return names;
}

CddbFilter::CddbFilter(const CddbFilterSettings& settings)
    : artist(Lower(Trim(settings.artist))),
      artist_mode(settings.artist_mode),
      title(Lower(Trim(settings.title))),
      title_mode(settings.title_mode) {}

namespace {
bool Matches(const std::string& value, const std::string& filter, uint32_t mode) {
  if (filter.empty()) return true;
  std::string lower = Lower(value);
  return mode == kCddbFilterContains ? lower.find(filter) != std::string::npos : lower == filter;
}
}  // namespace

bool CddbFilter::Passes(const DiscNames& names) const {
  return Matches(names.artist, artist, artist_mode) && Matches(names.title, title, title_mode);
}

std::vector<int32_t> TrackTimes(const XmcdDisc& disc, bool extract) {
  std::vector<int32_t> times;
  if (!extract || disc.disc_length == 0 || disc.offsets.size() != disc.tracks.size()) {
    return times;
  }
  times.reserve(disc.offsets.size());
  for (size_t i = 0; i < disc.offsets.size(); ++i) {
    int64_t end = i + 1 < disc.offsets.size() ? int64_t{disc.offsets[i + 1]}
                                              : int64_t{disc.disc_length} * 75;
    // Damaged headers give nonsense lengths; they wrap like the 32-bit
    // arithmetic of the stored form instead of overflowing.
    times.push_back(static_cast<int32_t>(static_cast<uint32_t>(end - int64_t{disc.offsets[i]})));
  }
  return times;
}

void PutDiscFields(ICatalogueRecord* record, const XmcdDisc& disc, const DiscNames& names,
                   const std::string& category, const std::vector<int32_t>& times) {
  PutText(record, u"Artist", names.artist);
  PutText(record, u"Title", names.title);
  PutInt(record, u"TrackCount", static_cast<int32_t>(disc.tracks.size()));
  PutInt(record, u"VariousArtists", names.various ? 1 : 0);
  if (!category.empty()) PutText(record, u"Category", category);
  if (!times.empty()) PutInt(record, u"1stTrackOffset", static_cast<int32_t>(disc.offsets[0]));
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    PutText(record, Numbered("Track", i + 1), disc.tracks[i]);
    if (!times.empty()) PutInt(record, Numbered("Time", i + 1), times[i]);
  }
}

}  // namespace tuneport
