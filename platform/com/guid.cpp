/*
 * Converts GUIDs to and from their braced text form. The wide-text parsers share NarrowGuidText
 * and ParseGuid and differ in the error they return for malformed text; StringFromGUID2 widens
 * what GuidToString prints.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace vantrel::com {

std::string GuidToString(REFGUID g) {
  // Room for 38 characters, which are 32 hex digits, 4 hyphens and 2 braces, plus the terminating
  // zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), unsigned{g.Data2}, unsigned{g.Data3},
                unsigned{g.Data4[0]}, unsigned{g.Data4[1]}, unsigned{g.Data4[2]},
                unsigned{g.Data4[3]}, unsigned{g.Data4[4]}, unsigned{g.Data4[5]},
                unsigned{g.Data4[6]}, unsigned{g.Data4[7]});
  return text;
}

}  // namespace vantrel::com

namespace {

// A wide GUID text narrowed for parsing; anything outside ASCII makes it
// unparseable. Stops after 39 units so an unterminated long text costs nothing.
bool NarrowGuidText(const OLECHAR* text, std::string* out) {
  if (!text) return false;
  out->clear();
  for (size_t i = 0; text[i] != 0; ++i) {
    // A 38-unit text ends the loop at its zero in position 38; any other unit there means the text
    // is too long.
    if (i >= 38 || text[i] > 0x7F) return false;
    out->push_back(static_cast<char>(text[i]));
  }
  return true;
}

}  // namespace

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  std::string narrow;
  if (!NarrowGuidText(text, &narrow) || !vantrel::com::ParseGuid(narrow, clsid)) {
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(const OLECHAR* text, IID* iid) {
  if (!iid) return E_INVALIDARG;
  std::string narrow;
  if (!NarrowGuidText(text, &narrow) || !vantrel::com::ParseGuid(narrow, iid)) {
    // CLSIDFromString answers CO_E_CLASSSTRING for the same malformed text.
    return E_INVALIDARG;
  }
  return S_OK;
}

int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int capacity) {
  if (!buffer || capacity < 39) return 0;
  std::string text = vantrel::com::GuidToString(guid);
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<OLECHAR>(text[i]);
  buffer[text.size()] = 0;
  // Counts the terminating zero, so success returns 39; 0 means that nothing was written.
  return static_cast<int>(text.size() + 1);
}
