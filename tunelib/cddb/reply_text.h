// Texts taken from CDDB replies. Servers of protocol level 1 send ISO 8859-1,
// many send UTF-8 anyway; the programs keep UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::cddb {

// Removes trailing space characters (only ' ').
std::string_view TrimTrailingSpaces(std::string_view field);

// A reply field as UTF-8: valid UTF-8 is kept; anything else is read as
// ISO 8859-1. A field of kFieldMax bytes or more may have been cut by the
// field length limit: an incomplete UTF-8 sequence at its end is dropped.
// Control characters (C0, DEL and C1, terminal escape sequences among them)
// are removed, a tab becomes a space: a server's text is shown and stored,
// never obeyed.
std::string ReplyFieldToUtf8(std::string_view field);

// UTF-8 text without its control characters (as above).
std::string StripControls(std::string_view utf8);

// Cuts UTF-8 text to at most `max_bytes` bytes without splitting a
// character: the texts of the disc table are cut to 79.
std::string CutUtf8(std::string_view utf8, size_t max_bytes);

inline constexpr size_t kDiscTextMax = 79;
inline constexpr size_t kFieldMax = 255;

}  // namespace vantrel::cddb
