// The catalogue as one CSV file (UTF-8, RFC 4180: fields separated by
// commas, records ended by CR LF, a field holding a comma, a quote or a line
// break enclosed in quotes with its quotes doubled).
//
// The first row names the columns. Each disc gives one row with an empty
// "Track" column, followed by one row per track 1 .. TrackCount; a column
// that has no meaning for the row's kind stays empty, and so does a field
// the record does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "include/catalogue.h"

namespace tuneport {

// One field, quoted when it has to be.
std::string CsvField(std::string_view text);

// The header row, CR LF included.
std::string CsvHeaderRow();

// The disc's row and its tracks' rows, CR LF included.
std::string CsvDiscRows(uint32_t disc_id, ICatalogueRecord* record);

}  // namespace tuneport
