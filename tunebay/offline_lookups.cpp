/*
 * Turns pending lookups into text and back. DecodePendingToc reads the fields in the order
 * EncodePendingToc writes them and checks them before a table leaves it; the id list passes
 * through ParsePendingIds and FormatPendingIds likewise. The disc id is not in the table's text,
 * so the caller supplies it.
 */
#include "tunebay/offline_lookups.h"

#include <sstream>

namespace tunebay {

std::string EncodePendingToc(const DiscTable& table) {
  std::ostringstream out;
  out << table.track_count;
  // One more offset than tracks, the last being the lead-out: two tracks may give "2 150 15000
  // 30000 400 11".
  for (int i = 0; i <= table.track_count; ++i) out << ' ' << table.frame_offsets[i];
  out << ' ' << table.disc_seconds << ' ';
  for (int i = 0; i < table.track_count; ++i) out << (table.audio[i] ? '1' : '0');
  return out.str();
}

std::optional<DiscTable> DecodePendingToc(uint32_t disc_id, const std::string& text) {
  std::istringstream in(text);
  DiscTable table;
  table.disc_id = disc_id;
  if (!(in >> table.track_count) || table.track_count < 1 || table.track_count > 99) return std::nullopt;
  for (int i = 0; i <= table.track_count; ++i) {
    // Offsets must rise strictly, since a track's length is the difference of two neighbours.
    if (!(in >> table.frame_offsets[i]) || table.frame_offsets[i] < 0 ||
        (i > 0 && table.frame_offsets[i] <= table.frame_offsets[i - 1])) {
      return std::nullopt;
    }
  }
  std::string flags;
  if (!(in >> table.disc_seconds >> flags) || flags.size() != static_cast<size_t>(table.track_count)) {
    return std::nullopt;
  }
  for (int i = 0; i < table.track_count; ++i) {
    if (flags[static_cast<size_t>(i)] != '0' && flags[static_cast<size_t>(i)] != '1') return std::nullopt;
    table.audio[i] = flags[static_cast<size_t>(i)] == '1';
  }
  return table;
}

std::vector<uint32_t> ParsePendingIds(const std::string& text) {
  std::vector<uint32_t> ids;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    // Eight hexadecimal digits fit 32 bits, so std::stoul below neither throws nor loses bits.
    if (word.size() != 8 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
    const auto id = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
    if (id == 0 || id == 0xFFFFFFFFu) continue;
    bool known = false;
    for (uint32_t seen : ids) known = known || seen == id;
    if (!known) ids.push_back(id);
  }
  return ids;
}

std::string FormatPendingIds(const std::vector<uint32_t>& ids) {
  std::string text;
  for (uint32_t id : ids) {
    if (!text.empty()) text += ' ';
    text += FormatDiscId(id);
  }
  return text;
}

}  // namespace tunebay
