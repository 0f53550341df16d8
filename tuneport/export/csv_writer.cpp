#include "tuneport/export/csv_writer.h"

#include <cstdio>

#include "tuneport/export/record_reader.h"

namespace tuneport {

namespace {

// A column: its header, the disc field it shows on a disc row and the
// base name of the track field it shows on a track row (null: none).
struct Column {
  const char* header;
  const char* disc_field;
  const char* track_base;
};

// The columns after "Disc ID" and "Track".
constexpr Column kColumns[] = {
    {"Artist", "Artist", "Artist"},
    {"Title", "Title", "Track"},
    {"Category", "Category", nullptr},
    {"Label", "Label", nullptr},
    {"Number", "Number", nullptr},
    {"Release Date", "ReleaseDate", nullptr},
    {"Various Artists", "VariousArtists", nullptr},
    {"Track Count", "TrackCount", nullptr},
    {"First Track Offset", "1stTrackOffset", nullptr},
    {"Length", nullptr, "Time"},
    {"Composer", nullptr, "Composer"},
    {"Lyric Author", nullptr, "Author"},
    {"Performer", nullptr, "Performer"},
    {"Studio", nullptr, "Studio"},
    {"Producer", nullptr, "Producer"},
    {"Engineer", nullptr, "Engineer"},
    {"Recording Date", nullptr, "RecordingDate"},
    {"Tour", nullptr, "Tour"},
    {"Live", "Live", "Live"},
    {"Mono", "Mono", "Mono"},
    {"Instrumental", "Instrumental", "Instrumental"},
    {"Single", "Single", nullptr},
    {"Compilation", "Compilation", nullptr},
    {"Soundtrack", "Soundtrack", nullptr},
    {"MCI Disc ID", "MciId", nullptr},
    {"Comment", "UserComment", "UserComment"},
    {"Lyrics", nullptr, "Lyric"},
};

void EndRow(std::string* row) {
  row->pop_back();  // the last comma
  *row += "\r\n";
}

std::string DiscIdText(uint32_t disc_id) {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", disc_id);
  return id;
}

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvHeaderRow() {
  std::string row = "Disc ID,Track,";
  for (const Column& column : kColumns) row += CsvField(column.header) + ",";
  EndRow(&row);
  return row;
}

std::string CsvDiscRows(uint32_t disc_id, ICatalogueRecord* record) {
  const std::string id = DiscIdText(disc_id);
  std::string rows = id + ",,";
  for (const Column& column : kColumns) {
    if (column.disc_field) rows += CsvField(ReadFieldText(record, column.disc_field).value_or(""));
    rows += ",";
  }
  EndRow(&rows);
  const int tracks = TrackCountOf(record);
  for (int n = 1; n <= tracks; ++n) {
    std::string row = id + "," + std::to_string(n) + ",";
    for (const Column& column : kColumns) {
      if (column.track_base) {
        row += CsvField(ReadFieldText(record, TrackField(column.track_base, n)).value_or(""));
      }
      row += ",";
    }
    EndRow(&row);
    rows += row;
  }
  return rows;
}

}  // namespace tuneport
