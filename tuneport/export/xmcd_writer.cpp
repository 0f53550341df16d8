#include "tuneport/export/xmcd_writer.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tuneport/export/record_reader.h"

namespace tuneport {

namespace {

constexpr std::array<std::string_view, 11> kCategories = {
    "blues", "classical", "country", "data",       "folk",      "jazz",
    "misc",  "newage",    "reggae",  "rock",       "soundtrack"};

// CDDB lines stay below 256 bytes; a longer text goes on in further lines
// of the same keyword, which the reader joins.
constexpr size_t kLineText = 200;

std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

// Cuts before a byte that continues a UTF-8 sequence, so that every line
// holds whole characters.
size_t CutAt(std::string_view text, size_t at) {
  if (at >= text.size()) return text.size();
  size_t cut = at;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut == 0 ? at : cut;
}

void AddKeyword(std::string* out, const std::string& keyword, std::string_view text) {
  do {
    size_t cut = CutAt(text, kLineText);
    *out += keyword;
    out->append(text.substr(0, cut));
    *out += '\n';
    text.remove_prefix(cut);
  } while (!text.empty());
}

// Frame offsets of the tracks and the disc length in seconds, or nothing
// when the record does not give every track a length.
bool HeaderTimes(ICatalogueRecord* record, int tracks, std::vector<int64_t>* offsets,
                 int64_t* seconds) {
  std::optional<int32_t> first = ReadFieldInt(record, "1stTrackOffset");
  if (!first || *first < 0) return false;
  int64_t at = *first;
  for (int n = 1; n <= tracks; ++n) {
    std::optional<int32_t> time = ReadFieldInt(record, TrackField("Time", n));
    if (!time || *time <= 0) return false;
    offsets->push_back(at);
    at += *time;
  }
  *seconds = at / 75;
  return *seconds > 0;
}

}  // namespace

std::string XmcdCategoryFolder(ICatalogueRecord* record) {
  std::string category = ReadFieldText(record, "Category").value_or("");
  for (std::string_view known : kCategories) {
    if (category == known) return category;
  }
  return "misc";
}

std::string FormatXmcdDisc(uint32_t disc_id, ICatalogueRecord* record) {
  const int tracks = TrackCountOf(record);
  if (tracks <= 0) return {};
  std::string out = "# xmcd\n#\n";
  std::vector<int64_t> offsets;
  int64_t seconds = 0;
  if (HeaderTimes(record, tracks, &offsets, &seconds)) {
    out += "# Track frame offsets:\n";
    for (int64_t offset : offsets) out += "#\t" + std::to_string(offset) + "\n";
    out += "#\n# Disc length: " + std::to_string(seconds) + " seconds\n#\n";
  }
  out += "# Revision: 0\n# Submitted via: rekka export\n#\n";
  char id[16];
  std::snprintf(id, sizeof id, "%08x", disc_id);
  out += "DISCID=" + std::string(id) + "\n";

  std::string artist = Printable(ReadFieldText(record, "Artist").value_or(""));
  const std::string title = Printable(ReadFieldText(record, "Title").value_or(""));
  if (ReadFieldInt(record, "VariousArtists").value_or(0) != 0) artist = "Various Artists";
  AddKeyword(&out, "DTITLE=", artist + " / " + title);
  for (int n = 1; n <= tracks; ++n) {
    AddKeyword(&out, "TTITLE" + std::to_string(n - 1) + "=",
               Printable(ReadFieldText(record, TrackField("Track", n)).value_or("")));
  }
  out += "EXTD=\n";
  for (int n = 0; n < tracks; ++n) out += "EXTT" + std::to_string(n) + "=\n";
  out += "PLAYORDER=\n";
  return out;
}

}  // namespace tuneport
