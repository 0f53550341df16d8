// Test helper: a record's field as one string that tests compare, integers as
// "i:<n>", texts as they are, and "<missing>" when GetField fails.
#pragma once

#include <string>

#include "include/catalogue.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace rekka::testing {

inline std::string GetText(ICatalogueRecord* r, const std::string& name) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(r->GetField(vantrel::text::Utf8ToUtf16(name).c_str(), &v))) return "<missing>";
  std::string out;
  if (v.vt == VT_I4) {
    out = "i:" + std::to_string(v.lVal);
  } else {
    vantrel::com::VariantToUtf8(v, &out);
  }
  VariantClear(&v);
  return out;
}

}  // namespace rekka::testing
