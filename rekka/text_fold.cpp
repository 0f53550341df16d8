#include "rekka/text_fold.h"

#include "platform/text/utf.h"

namespace rekka {

char16_t FoldCase(char16_t c) {
  auto lower = [](int v) { return static_cast<char16_t>(v); };
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? lower(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return lower(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return lower(c | 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      return (c & 1) ? lower(c + 1) : c;
    }
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return lower(c + 32);
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return lower(c + 37);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return lower(c + 63);
  if (c >= 0x410 && c <= 0x42F) return lower(c + 32);
  if (c >= 0x400 && c <= 0x40F) return lower(c + 80);
  return c;
}

void CaseFoldKey(std::string_view text, std::string* key) {
  key->clear();
  bool ascii = true;
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Folding never maps a unit above 0x7F into ASCII, so ASCII texts can be
  // keyed by their bytes and the rest by their UTF-16 units, with a tag that
  // keeps the two forms apart.
  if (ascii) {
    key->reserve(text.size() + 1);
    key->push_back('a');
    for (char ch : text) key->push_back((ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch);
    return;
  }
  std::u16string wide = vantrel::text::Utf8ToUtf16(text);
  key->reserve(wide.size() * 2 + 1);
  key->push_back('w');
  for (char16_t c : wide) {
    char16_t f = FoldCase(c);
    key->push_back(static_cast<char>(f & 0xFF));
    key->push_back(static_cast<char>(f >> 8));
  }
}

}  // namespace rekka
