/*
 * Tests the conversions with hand-written tables for edges and ill-formed input, and against iconv
 * for complete ranges. One UTF-8 table drives the converter and the validator together, so a row
 * on which they disagree fails. The way back is asked only of valid rows, since a replacement no
 * longer tells which bytes it stood for. The iconv comparisons guard against an error made alike
 * in both directions, which a round trip would not notice.
 */
#include "platform/text/utf.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::text {
namespace {

using namespace std::string_literals;

// The texts are string objects so that a row can contain a nul, and `what` names the row in a
// failure message.
struct Utf8Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
  bool valid;
};

// Each ill-formed subsequence is one U+FFFD; the byte that breaks a sequence
// starts the next one.
const std::vector<Utf8Case> kUtf8Cases = {
    {"empty", "", u"", true},
    {"ascii with nul", "a\0b"s, u"a\0b"s, true},
    {"two bytes", "\xC3\xA9", u"\u00E9", true},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", true},
    {"four bytes to a pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", true},
    {"largest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF", true},
    {"first after surrogates", "\xEE\x80\x80", u"\uE000", true},
    {"lone continuation", "a\x80z", u"a\uFFFDz", false},
    {"two continuations", "\x80\xBF", u"\uFFFD\uFFFD", false},
    {"overlong slash C0", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong nul C1", "\xC1\x80", u"\uFFFD\uFFFD", false},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD", false},
    {"FF byte", "x\xFF", u"x\uFFFD", false},
    {"truncated three at end", "ab\xE2\x82", u"ab\uFFFD", false},
    {"truncated four at end", "\xF0\x9F\x8E", u"\uFFFD", false},
    {"truncated then ascii", "\xE2\x82z", u"\uFFFDz", false},
    {"truncated then valid lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9", false},
    {"latin-1 text", "Bj\xF6rk", u"Bj\uFFFDrk", false},
};

TEST(Utf8ToUtf16Test, ConvertsTableAndReplacesEachIllFormedSubsequence) {
  for (const auto& c : kUtf8Cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(IsValidUtf8(c.utf8), c.valid) << c.what;
    if (c.valid) {
      EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
    }
  }
}

TEST(Utf16ToUtf8Test, ReplacesLoneSurrogates) {
  const struct {
    const char* what;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"lone high at end", u"a\xD83C"s, "a\xEF\xBF\xBD"},
      {"lone low", u"\xDFB5z"s, "\xEF\xBF\xBDz"},
      {"reversed pair", u"\xDFB5\xD83C"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high then high then low", u"\xD83C\xD83C\xDFB5"s, "\xEF\xBF\xBD\xF0\x9F\x8E\xB5"},
      {"high then bmp", u"\xD83C\u00E9"s, "\xEF\xBF\xBD\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
}

// Every scalar value, converted in one piece, against glibc's converter.
TEST(UtfConversionTest, EveryScalarValueMatchesIconvAndRoundTrips) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values and have no UTF-8 form. Without them 1,112,064 code points
    // remain.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // The pair is computed here and not by the library, so the input does not depend on the code
      // under test.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = Utf16ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToUtf16(utf8), all);

  // The units are passed on as they lie in memory, so the named byte order fits a little-endian
  // machine.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(reinterpret_cast<const char*>(all.data()), all.size() * 2);
  // Two output bytes per input byte are ample: a two-byte unit grows to three bytes at most.
  std::string expected(in.size() * 2, '\0');
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char* out_ptr = expected.data();
  size_t out_left = expected.size();
  ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1));
  iconv_close(cd);
  // iconv lowers out_left by what it wrote, so this cuts off the unused tail.
  expected.resize(expected.size() - out_left);
  EXPECT_TRUE(utf8 == expected);  // not EXPECT_EQ: a 4 MB diff helps no one
}

TEST(LegacyTextTest, Latin1AndFallback) {
  // 0x80 tells the two code pages apart: read as Latin-1 it is U+0080, C2 80, and read as
  // Windows-1252 below it is the euro sign, E2 82 AC.
  EXPECT_EQ(Latin1ToUtf8("Bj\xF6rk \xA9\x80\xFF"), "Bj\xC3\xB6rk \xC2\xA9\xC2\x80\xC3\xBF");
  EXPECT_EQ(Latin1ToUtf8("a\0b"s), "a\0b"s);
  // Valid UTF-8 stays as it is, even where it could also be Latin-1.
  EXPECT_EQ(ToUtf8FromLegacy("Bj\xC3\xB6rk"), "Bj\xC3\xB6rk");
  // F6 cannot begin a UTF-8 sequence, so the text falls back to Windows-1252, where F6 is U+00F6.
  EXPECT_EQ(ToUtf8FromLegacy("Bj\xF6rk"), "Bj\xC3\xB6rk");
  // One bad byte decides for the whole text, so nothing is decoded twice.
  EXPECT_EQ(ToUtf8FromLegacy("\xC3\xB6 \xF6"), "\xC3\x83\xC2\xB6 \xC3\xB6");
  // Old files from the 8-bit Windows code page: quotes and the euro sign.
  EXPECT_EQ(ToUtf8FromLegacy("\x93Hi\x94 \x80"), "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x82\xAC");
}

// Every byte the code page defines, against glibc's converter; the five it
// leaves undefined keep their code points.
TEST(LegacyTextTest, Windows1252MatchesIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int byte = 0; byte < 256; ++byte) {
    std::string in(1, static_cast<char>(byte));
    // These are the bytes whose entries in the converter's table are zero; they must come out
    // exactly as from Latin-1, so iconv is not asked.
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      EXPECT_EQ(Windows1252ToUtf8(in), Latin1ToUtf8(in)) << byte;
      continue;
    }
    // Room to spare: a single byte of this code page becomes three bytes at most.
    std::string expected(8, '\0');
    char* in_ptr = in.data();
    size_t in_left = 1;
    char* out_ptr = expected.data();
    size_t out_left = expected.size();
    ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1)) << byte;
    expected.resize(expected.size() - out_left);
    EXPECT_EQ(Windows1252ToUtf8(in), expected) << byte;
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace vantrel::text
