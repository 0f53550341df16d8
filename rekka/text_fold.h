// Keys for grouping texts without regard to letter case, as the lookup
// tables group them: two texts get the same key exactly when they are equal
// after mapping each UTF-16 unit to lower case (ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic capitals; other units stay as they are).
#pragma once

#include <string>
#include <string_view>

namespace rekka {

char16_t FoldCase(char16_t c);
// Writes the grouping key of the UTF-8 text `text` into *key (replaced).
void CaseFoldKey(std::string_view text, std::string* key);

}  // namespace rekka
