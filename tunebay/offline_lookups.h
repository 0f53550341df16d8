// Lookups that failed for want of a connection, remembered in the catalogue
// so that they run again once a server can be reached: the settings value
// "Internet\PendingLookups" lists the disc ids (eight hexadecimal digits,
// separated by spaces, oldest first), and each disc's record keeps the
// table of contents the lookup needs in "PendingLookup" (track count, the
// frame offsets with the lead-out, the disc's seconds, then one 0/1 audio
// flag a track), since the disc may have left the drive by then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tunelib/discid/disc_table.h"

namespace tunebay {

inline constexpr const char* kPendingLookups = "PendingLookups";  // section Internet
inline constexpr const char* kPendingLookup = "PendingLookup";    // disc record

std::string EncodePendingToc(const DiscTable& table);
// nullopt for text that is not a table of contents of 1 to 99 tracks.
std::optional<DiscTable> DecodePendingToc(uint32_t disc_id, const std::string& text);

std::vector<uint32_t> ParsePendingIds(const std::string& text);
std::string FormatPendingIds(const std::vector<uint32_t>& ids);

}  // namespace tunebay
