// Globally unique identifiers: class ids, interface ids. The registry form is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters with the braces);
// formatting writes upper-case digits, parsing accepts either case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

inline constexpr GUID GUID_NULL{};

namespace vantrel::com {

// Parses the registry form into *out. Returns false (and leaves *out alone)
// unless `text` is exactly one well-formed GUID with braces.
constexpr bool ParseGuid(std::string_view text, GUID* out) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Offsets of the 32 hex digits inside the text; dashes at 9, 14, 19, 24.
  uint8_t bytes[16] = {};
  size_t pos = 1;
  for (int i = 0; i < 16; ++i) {
    if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
      if (text[pos] != '-') return false;
      ++pos;
    }
    int hi = digit(text[pos]);
    int lo = digit(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  GUID g{};
  g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
            (uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  *out = g;
  return true;
}

// A GUID from a literal at compile time; a malformed literal does not compile:
//   inline constexpr CLSID CLSID_Thing = vantrel::com::GuidLiteral("{...}");
consteval GUID GuidLiteral(std::string_view text) {
  GUID g{};
  if (!ParseGuid(text, &g)) throw "malformed GUID literal";
  return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidToString(REFGUID guid);

}  // namespace vantrel::com

// Wide forms used at component interfaces.
// CLSIDFromString: S_OK, or CO_E_CLASSSTRING for anything but a registry-form
// GUID (null text included). The same holds for IIDFromString (E_INVALIDARG).
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid);
HRESULT IIDFromString(const OLECHAR* text, IID* iid);
// Writes the registry form and its terminating zero into buffer; returns the
// number of characters written including the zero (39), or 0 when capacity
// is too small.
int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int capacity);
