#include "tools/rekkatool/json_writer.h"

#include <cstdint>
#include <cstdio>

#include "platform/text/utf.h"

namespace rekkatool {

namespace {

// DEL or a C1 control at text[at] (JSON would let them through raw, and a
// terminal showing the output would obey them): its code point and its
// length in bytes; 0 for any other character.
unsigned ControlBeyondC0(std::string_view text, size_t at, size_t* length) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c == 0x7F) {
    *length = 1;
    return c;
  }
  const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
  if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
    *length = 2;
    return next;
  }
  return 0;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string valid = vantrel::text::IsValidUtf8(text)
                          ? std::string(text)
                          : vantrel::text::Utf16ToUtf8(vantrel::text::Utf8ToUtf16(text));
  std::string out = "\"";
  for (size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    size_t length = 0;
    if (const unsigned control = ControlBeyondC0(valid, i, &length)) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", control);
      out += esc;
      i += length - 1;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string Base64(std::string_view bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    for (int k = 3; k >= 0; --k) out += kDigits[(v >> (6 * k)) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace rekkatool
