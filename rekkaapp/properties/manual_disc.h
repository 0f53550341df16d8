// A disc entered by hand in "Add Entry": its id typed as eight hexadecimal
// digits, or computed from a table of contents (the frame offsets of the
// track starts, lead-in included, then the lead-out) the way the player
// computes it for the disc in the drive.
#pragma once

#include <QString>
#include <cstdint>

#include "include/catalogue.h"
#include "tunelib/discid/disc_table.h"

namespace rekkaapp {

struct ManualDisc {
  uint32_t id = 0;
  bool has_toc = false;
  DiscTable table;  // with has_toc: every track taken as audio
};

// "1502fb03" (either case, spaces around allowed). False with the reason
// when it is not eight hexadecimal digits or not a disc's id (0 and
// FFFFFFFF are none).
bool ParseDiscIdText(const QString& text, ManualDisc* disc, QString* why);
// "150 20262 40625 57378" (spaces or commas between): 1 to 99 track starts
// and the lead-out, rising. False with the reason otherwise.
bool ParseTocText(const QString& text, ManualDisc* disc, QString* why);

// The fields the player records from a table of contents: "TrackCount",
// "1stTrackOffset" and "Time%d" of each track.
void PutTocFields(ICatalogueRecord* record, const DiscTable& table);

}  // namespace rekkaapp
