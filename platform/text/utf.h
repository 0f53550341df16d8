// Conversions between the narrow text of the programs (UTF-8 bytes) and the
// wide text of component interfaces (UTF-16). None of them throws: every
// ill-formed piece of input becomes U+FFFD in the output, one replacement per
// maximal ill-formed subsequence, so nothing is lost without a trace.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::text {

// UTF-8 to UTF-16. Truncated or invalid sequences, overlong forms, encoded
// surrogates and values above U+10FFFF each become one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing
// above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Each byte of ISO 8859-1 text is its own code point.
std::string Latin1ToUtf8(std::string_view latin1);

// Text in the Windows-1252 code page (ISO 8859-1 with printable characters
// in 0x80..0x9F; the five bytes it leaves undefined keep their C1 code
// points).
std::string Windows1252ToUtf8(std::string_view bytes);

// Text of unknown origin (CDDB and xmcd files, old catalogues): valid UTF-8
// is taken as it is, anything else is read as Windows-1252, as the catalogue
// reads its own old texts.
std::string ToUtf8FromLegacy(std::string_view bytes);

}  // namespace vantrel::text
