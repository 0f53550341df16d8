// The field names the system uses (disc fields, per-track fields for tracks
// 1 to 99, and the player's settings "Section\\Key"), looked up by their
// FieldHash, so that a stored record can be shown with names.
#pragma once

#include <cstdint>
#include <string>

namespace rekkatool {

// The known name of `hash`, or "" when it is none of them.
std::string NameOfHash(uint32_t hash);

}  // namespace rekkatool
