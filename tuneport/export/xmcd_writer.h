// One disc record as a CDDB disc file (xmcd), in the form the CDDB importer
// reads back to the same fields: Artist and Title in "DTITLE=Artist / Title",
// the track titles, and the frame offsets and disc length in the header
// when the record's times allow them.
//
// What the format cannot carry is left out: the header gives times only when
// 1stTrackOffset and a positive Time%d for every track are there (the disc
// length is then whole seconds, so the last track's length is rounded down
// to a second); control characters in texts become spaces. Long texts are
// split into continuation lines of the same keyword.
#pragma once

#include <cstdint>
#include <string>

#include "include/catalogue.h"

namespace tuneport {

// The file's text; an empty text for a record without tracks, which the
// format cannot hold.
std::string FormatXmcdDisc(uint32_t disc_id, ICatalogueRecord* record);

// The folder a disc file goes into: its category when that is one of the
// eleven CDDB categories, else "misc" (a folder name never comes from the
// record's free text).
std::string XmcdCategoryFolder(ICatalogueRecord* record);

}  // namespace tuneport
