// BSTR: the length-prefixed wide text of component interfaces. The pointer
// points at the first UTF-16 unit; the four bytes before it hold the length in
// bytes (not counting the terminating zero unit that always follows). The
// text may contain zero units. A null BSTR is a valid empty text everywhere.
// Whoever receives a BSTR through an out parameter frees it with
// SysFreeString.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// Copies a zero-terminated text; null in, null out. Null on no memory.
BSTR SysAllocString(const OLECHAR* text);
// Copies `length` units from text (which may hold zeros), or leaves them
// uninitialised when text is null. Always terminated. Null on no memory.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
// Frees a BSTR; null is fine.
void SysFreeString(BSTR text);
// Length in units / bytes; 0 for null.
uint32_t SysStringLen(BSTR text);
uint32_t SysStringByteLen(BSTR text);

namespace vantrel::com {

// Conversions between the program's UTF-8 text and BSTRs. Invalid input is
// replaced by U+FFFD. BstrFromUtf8 returns a new BSTR (never null unless out
// of memory; an empty text gives an empty, non-null BSTR).
BSTR BstrFromUtf8(std::string_view utf8);
BSTR BstrFromUtf16(std::u16string_view text);
std::string Utf8FromBstr(BSTR text);
// The BSTR's units as a view (empty for null); valid while text lives.
std::u16string_view BstrView(BSTR text);

}  // namespace vantrel::com
