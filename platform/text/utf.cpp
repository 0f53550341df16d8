/*
 * Converts between UTF-8, UTF-16 and two single-byte code pages, one code point at a time:
 * DecodeUtf8, the joining of surrogates or a byte lookup yields it, and an Append helper writes
 * it. Ill-formed input turns into U+FFFD before it reaches those helpers, which therefore check
 * nothing. IsValidUtf8 uses the same decoder as Utf8ToUtf16, so the two agree on what is
 * well-formed.
 */
#include "platform/text/utf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantrel::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// `valid` tells a replacement from a real U+FFFD in the input, which decodes to the same code
// point.
struct Decoded {
  char32_t code_point;
  bool valid;
};

// Reads one code point at `*pos` and advances past it. An ill-formed
// sequence is consumed up to (not including) the first byte that cannot
// continue it, so the next call resynchronises on that byte; this is the
// "maximal subpart" rule of the Unicode standard.
Decoded DecodeUtf8(std::string_view in, size_t* pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
  // Needs *pos < in.size(). At least this byte is consumed, so the callers' loops always end.
  const uint8_t lead = byte(*pos);
  ++*pos;
  if (lead < 0x80) return {lead, true};

  int trailing = 0;
  char32_t value = 0;
  uint8_t second_low = 0x80;  // the second byte's range narrows for some
  uint8_t second_high = 0xBF;  // leads to exclude overlongs and surrogates
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    value = lead & 0x0F;
    // E0 80 would encode a value below 0x800, ED A0 the surrogate D800, F0 80 a value below
    // 0x10000 and F4 90 the value 0x110000; narrowing the second byte rejects them without a check
    // on the result.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {kReplacement, false};
  }

  for (int i = 0; i < trailing; ++i) {
    if (*pos >= in.size()) return {kReplacement, false};
    const uint8_t next = byte(*pos);
    const uint8_t low = i == 0 ? second_low : 0x80;
    const uint8_t high = i == 0 ? second_high : 0xBF;
    // Returns before advancing: E2 82 7A gives one replacement, and 7A is read next as "z".
    if (next < low || next > high) return {kReplacement, false};
    // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (next & 0x3F);
    ++*pos;
  }
  return {value, true};
}

void AppendUtf8(char32_t cp, std::string* out) {
  const auto put = [out](uint32_t b) { out->push_back(static_cast<char>(b)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F3B5 leaves 0xF3B5: the upper ten bits, 0x3C, make D83C and the lower ten, 0x3B5, make
    // DFB5.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: four bytes make at most two units, and each replacement uses up at least
  // one byte.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) AppendUtf16(DecodeUtf8(utf8, &pos).code_point, &out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // One unit needs at most three bytes; a pair needs four for its two units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      AppendUtf8(cp, &out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Most texts are ASCII: eight bytes at a time while no high bit is set.
    uint64_t word;
    // The length test must come first, as the copy reads eight bytes. memcpy allows any alignment.
    // A block with a high bit set falls through to the single steps below.
    if (pos + 8 <= bytes.size() &&
        (std::memcpy(&word, bytes.data() + pos, 8), (word & 0x8080808080808080u) == 0)) {
      pos += 8;
      continue;
    }
    if (static_cast<uint8_t>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!DecodeUtf8(bytes, &pos).valid) return false;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() * 2);
  // Without the cast, a signed char such as F6 would widen to a huge code point.
  for (char c : latin1) AppendUtf8(static_cast<uint8_t>(c), &out);
  return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  // 0x80..0x9F; 0 where the code page defines nothing (the C1 code point
  // stays).
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // 0x80 becomes U+20AC, while 0x81 has a zero entry and stays U+0081.
    const bool high = byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0;
    AppendUtf8(high ? kHigh[byte - 0x80] : byte, &out);
  }
  return out;
}

std::string ToUtf8FromLegacy(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

}  // namespace vantrel::text
