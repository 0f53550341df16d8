// Reading one field of a catalogue record as text or as a number, with a
// default for a missing field or a failed read.
#pragma once

#include <cstdint>
#include <string>

#include "include/catalogue.h"

namespace rekkaapp {

std::string GetStringField(ICatalogueRecord* record, const std::string& name,
                           const std::string& fallback);
int32_t GetIntField(ICatalogueRecord* record, const std::string& name, int32_t fallback);

// A lookup value as the browser shows it: a number as "%d", a text as it is;
// false for a value of another kind (an empty one included).
bool LookupValueText(const VARIANT& value, std::string* text);

}  // namespace rekkaapp
