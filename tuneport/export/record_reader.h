// Reading the fields of a disc record for an export: a missing field is
// told apart from an empty one, and any value can be had as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "include/catalogue.h"

namespace tuneport {

// The value as text (an integer in decimal), or nothing when missing.
std::optional<std::string> ReadFieldText(ICatalogueRecord* record, const std::string& name);
// The value as an integer, or nothing when missing or not a number.
std::optional<int32_t> ReadFieldInt(ICatalogueRecord* record, const std::string& name);

// "TrackCount", from 0 up to the most tracks a disc file can hold (a
// damaged count does not make an export run for ever).
int TrackCountOf(ICatalogueRecord* record);

// "%s%d": a per-track field name, tracks counted from 1.
std::string TrackField(const char* base, int track);

// Every disc id of the catalogue, in the catalogue's order.
HRESULT AllDiscIds(ICatalogue* database, std::vector<uint32_t>* ids);

}  // namespace tuneport
