// Recognising the disc in the drive through the CD functions: status, table
// of contents, track types, disc table, media identity. What follows (writing
// the media id to the catalogue when it is not 0, reading the titles) is the
// engine's.
#pragma once

#include "platform/com/hresult.h"
#include "tunelib/discid/disc_table.h"

struct RecognizedDisc {
  DiscTable table;
  bool has_audio = false;
  bool has_data_track = false;
};

// S_OK with the disc filled in; S_FALSE when there is no disc to play: the
// status query failed or reported no disc or an open door, the table of
// contents could not be read, or no track is audio. A failed media identity
// query leaves media_id at 0 and is not a failure. Needs an open device.
HRESULT RecognizeDisc(RecognizedDisc* disc);
