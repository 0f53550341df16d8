// Small text rules shared by the importers. Texts are UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tuneport {

bool StartsWith(std::string_view text, std::string_view prefix);
// Without white space (space, tab, CR, LF, VT, FF) at both ends.
std::string_view Trim(std::string_view text);
// Lower case for ASCII and the Latin-1 letters (enough for the names CDDB
// data holds; other characters stay as they are).
std::string Lower(std::string_view utf8);
// Field names of the catalogue are ASCII; widened without a conversion pass.
std::u16string Widen(std::string_view ascii);
bool IsAscii(std::string_view bytes);
// The bytes of an outside text as UTF-8: valid UTF-8 as it is, anything else
// taken as Windows-1252.
std::string FromLegacy(std::string_view bytes);
// Makes a text read from a file what is stored: UTF-8 (FromLegacy) without
// control characters, as CDDB replies are stored, so that a title cannot
// drive the terminal or the window that shows it. Plain printable ASCII,
// nearly every text, is left as it is without a copy.
void CleanOutsideText(std::string* text);

}  // namespace tuneport
