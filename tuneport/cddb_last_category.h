// The category the user gave the last CDDB import, kept per user under
// HKEY_CURRENT_USER\Software\Vantrel\Rekka\CDDB Import ("Category") and
// offered by the file dialog the next time.
#pragma once

#include <string>
#include <string_view>

namespace tuneport {

// The kept category; empty when none was kept or it cannot be read.
std::string LastCddbCategory();
// Keeps category for the next import (an empty one is not kept).
void KeepCddbCategory(std::string_view category);

}  // namespace tuneport
