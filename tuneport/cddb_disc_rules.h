// How a disc read from a CDDB disc file becomes catalogue fields: artist and
// title from the disc title, the various-artists names, the filter, and the
// track times from the header's frame offsets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/catalogue.h"
#include "tuneport/plugin_dialogs.h"
#include "tuneport/xmcd_reader.h"

namespace tuneport {

struct DiscNames {
  std::string artist;
  std::string title;
  bool various = false;
};

// "Artist / Title" split at the first " / ", so that "AC/DC / Back in Black"
// keeps its artist; without one at the first "/", else the first ":" (a
// separator in the first place does not count); both trimmed; without a
// separator both are the whole text.
// The usual spellings of "various artists" become "Various Artists"; an empty
// artist is "Unknown Artist", an empty title "Unknown CD".
DiscNames SplitDiscTitle(std::string_view disc_title);

// The filter as the importer applies it: texts trimmed and lowercased.
struct CddbFilter {
  explicit CddbFilter(const CddbFilterSettings& settings);
  // Whether a disc with these names is imported.
  bool Passes(const DiscNames& names) const;

  std::string artist;
  uint32_t artist_mode;
  std::string title;
  uint32_t title_mode;
};

// Frame counts of the tracks when the header gives one offset per track and
// the disc length; empty otherwise (or when extract is off).
std::vector<int32_t> TrackTimes(const XmcdDisc& disc, bool extract);

// Puts the disc's fields into a record: Artist, Title, TrackCount,
// VariousArtists, Category (when not empty), 1stTrackOffset and Time%d (when
// times is not empty), Track%d.
void PutDiscFields(ICatalogueRecord* record, const XmcdDisc& disc, const DiscNames& names,
                   const std::string& category, const std::vector<int32_t>& times);

}  // namespace tuneport
