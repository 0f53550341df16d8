// VARIANT: a tagged value at component interfaces. This system uses three
// kinds: VT_EMPTY (nothing), VT_I4 (signed 32-bit integer) and VT_BSTR (text,
// owned by the variant). Other type codes are rejected with
// DISP_E_BADVARTYPE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

using VARTYPE = uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int32_t lVal;
    BSTR bstrVal;
    int64_t llVal;  // keeps the classic 16-byte size and alignment
  };
};
using VARIANTARG = VARIANT;

// Sets vt to VT_EMPTY without looking at the old contents.
void VariantInit(VARIANT* v);
// Frees what v owns and sets it to VT_EMPTY. S_OK, E_INVALIDARG for null,
// DISP_E_BADVARTYPE (v left unchanged) for an unknown type.
HRESULT VariantClear(VARIANT* v);
// Clears dest, then makes it a deep copy of src (a new BSTR for texts).
// dest == src is allowed and does nothing. E_OUTOFMEMORY leaves dest empty.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (which is cleared first; dest == src is
// allowed). Supported: VT_I4 <-> VT_BSTR, VT_EMPTY -> 0 / "", identity.
// Text to integer follows vantrel::com::ParseInt32 (DISP_E_TYPEMISMATCH,
// DISP_E_OVERFLOW); on failure dest is unchanged when dest != src.
// flags is accepted for compatibility and ignored.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags,
                          VARTYPE vt);

namespace vantrel::com {

// Text to 32-bit integer by the usual rules: blanks (space, tab, CR, LF)
// around the number are allowed, then an optional '+' or '-' and one or more
// decimal digits. Out of range: DISP_E_OVERFLOW; empty or anything else:
// DISP_E_TYPEMISMATCH. *value is written only on S_OK.
HRESULT ParseInt32(std::u16string_view text, int32_t* value);
// Decimal text, '-' for negative numbers, no leading zeros.
std::u16string FormatInt32(int32_t value);

// Short constructors for callers; the variant owns the BSTR it carries.
// MakeText sets VT_BSTR, or VT_EMPTY when out of memory.
VARIANT MakeInt32Variant(int32_t value);
VARIANT MakeTextVariant(std::u16string_view text);
VARIANT MakeUtf8Variant(std::string_view utf8);

// A variant's value as text (integers in decimal, empty for VT_EMPTY) and as
// integer (texts parsed by ParseInt32, VT_EMPTY gives 0).
HRESULT VariantToUtf8(const VARIANT& v, std::string* text);
HRESULT VariantToInt32(const VARIANT& v, int32_t* value);

}  // namespace vantrel::com
