// HTML escaping and page addresses.
#include <gtest/gtest.h>

#include <string>

#include "rekka/pages/html_escape.h"
#include "rekka/pages/page_address.h"

namespace rekka::pages {
namespace {

// Checks the two escapers on text that would otherwise be markup, then page addresses in both
// directions. A table of addresses goes through ParsePageAddress and is compared field by field or
// by its refusal. The address writers are then checked by parsing what they wrote, which must give
// the same path, disc, track and letter, and by a few exact spellings.
TEST(EscapeHtml, MarkupBecomesTextAndLinesBecomeBreaks) {
  struct Case {
    // The texts are std::string because one case holds a NUL in the middle; its length of 8 is
    // given so that "byte" after the NUL is not lost.
    std::string in;
    // When set, one <BR> follows the whole text, even an empty one: "end\n" gives a break for its
    // line end and another for the flag.
    bool append_break;
    std::string out;
  } cases[] = {
      {"a<b", false, "a&lt;b"},
      {"x & y", false, "x &amp; y"},
      {"\"q\" >", false, "&quot;q&quot; &gt;"},
      {"one\r\ntwo", false, "one<BR>two"},
      {"lone\rcr", false, "lonecr"},
      {"", true, "<BR>"},
      {"end\n", true, "end<BR><BR>"},
      {"caf\xc3\xa9 \xe9", false, "caf\xc3\xa9 \xe9"},  // bytes above 127 pass as they are
      {"it's", false, "it's"},
      {std::string("nul\0byte", 8), false, std::string("nul\0byte", 8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeHtml(c.in, c.append_break), c.out) << c.in;
  }
}

// Stricter than EscapeHtml, which leaves an apostrophe alone, drops a CR and turns LF into <BR>.
// Inside an attribute CR, LF and tab are kept as numeric references, so the value can be read back
// unchanged.
TEST(EscapeAttribute, QuotesOfBothKindsAndLineBreaksAreReferences) {
  std::string out;
  AppendEscapedAttribute(&out, "a\"b'c&d<e>f\r\n\tg");
  EXPECT_EQ(out, "a&quot;b&#39;c&amp;d&lt;e&gt;f&#13;&#10;&#9;g");
}

// The defaults let a refused address be given as just its text and result, since the loop compares
// no other field for it.
struct AddressCase {
  const char* address;
  HRESULT result;
  PageKind kind = PageKind::kIndex;
  const char* path = "";
  uint32_t disc_id = 0;
  // Tracks count from 0, so -1 and not 0 stands for an address without a track.
  int32_t track = -1;
  char filter = kFilterAll;
};

// An unreadable disc or track falls back to a wider page: "track=x" gives the disc page and
// "disc=zz" or nine hex digits the index. A letter is stricter: an empty "alpha=" is the index,
// but "m" or "MM" is refused, while the words digits and other match in either case. The scheme
// must be in lower case, and the path may not be empty or hold an escaped NUL.
TEST(ParsePageAddress, FormsOfTheFourPagesAndWhatIsRefused) {
  const AddressCase cases[] = {
      {"rekka:/m/default.rkc?disc=7a0b2c09&track=0", S_OK, PageKind::kTrack, "/m/default.rkc",
       0x7a0b2c09, 0, kFilterAll},
      {"rekka:/m/default.rkc?disc=7A0B2C09&track=12", S_OK, PageKind::kTrack, "/m/default.rkc",
       0x7a0b2c09, 12, kFilterAll},
      {"rekka:/m/default.rkc?disc=7a0b2c09", S_OK, PageKind::kDisc, "/m/default.rkc", 0x7a0b2c09,
       -1, kFilterAll},
      {"rekka:/m/default.rkc?disc=7a0b2c09&track=x", S_OK, PageKind::kDisc, "/m/default.rkc",
       0x7a0b2c09, -1, kFilterAll},
      {"rekka:/m/default.rkc?disc=7a0b2c09#top", S_OK, PageKind::kDisc, "/m/default.rkc",
       0x7a0b2c09, -1, kFilterAll},
      {"rekka:/My%20Music/default.rkc?disc=1", S_OK, PageKind::kDisc, "/My Music/default.rkc", 1,
       -1, kFilterAll},
      {"rekka:/a+b/%zz%4/x%", S_OK, PageKind::kIndex, "/a+b/%zz%4/x%", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?disc=zz", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?disc=123456789", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?foo=bar", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?alpha=", S_OK, PageKind::kIndex, "/m/x.rkc", 0, -1, kFilterAll},
      {"rekka:/m/x.rkc?alpha=M", S_OK, PageKind::kLetter, "/m/x.rkc", 0, -1, 'M'},
      {"rekka:/m/x.rkc?alpha=digits", S_OK, PageKind::kLetter, "/m/x.rkc", 0, -1, kFilterDigits},
      {"rekka:/m/x.rkc?alpha=DiGiTs", S_OK, PageKind::kLetter, "/m/x.rkc", 0, -1, kFilterDigits},
      {"rekka:/m/x.rkc?alpha=Other", S_OK, PageKind::kLetter, "/m/x.rkc", 0, -1, kFilterOther},
      {"rekka:/m/x.rkc?alpha=m", INET_E_INVALID_URL},
      {"rekka:/m/x.rkc?alpha=MM", INET_E_INVALID_URL},
      {"rekka:/m/x.rkc?alpha=M#top", INET_E_INVALID_URL},
      {"rekka:/m/x.rkc?alpha=digitsdigitsdigits", INET_E_INVALID_URL},
      {"REKKA:/m/x.rkc", INET_E_INVALID_URL},
      {"http://example.com/", INET_E_INVALID_URL},
      {"rekka:", INET_E_INVALID_URL},
      {"rekka:?disc=1", INET_E_INVALID_URL},
      {"rekka:/m/%00x.rkc", INET_E_INVALID_URL},
      {"", INET_E_INVALID_URL},
  };
  for (const AddressCase& c : cases) {
    // A new object for each row, so a field left unset cannot pass with the value of the row
    // before.
    PageAddress a;
    ASSERT_EQ(ParsePageAddress(c.address, &a), c.result) << c.address;
    // After a refusal nothing is asked of the contents of the address.
    if (c.result != S_OK) continue;
    EXPECT_EQ(a.kind, c.kind) << c.address;
    EXPECT_EQ(a.path, c.path) << c.address;
    EXPECT_EQ(a.disc_id, c.disc_id) << c.address;
    EXPECT_EQ(a.track, c.track) << c.address;
    EXPECT_EQ(a.filter, c.filter) << c.address;
  }
}

// The limit counts the path alone; "rekka:" and "?disc=1" come on top of the 1023 bytes.
TEST(ParsePageAddress, PathIsLimitedTo1023Bytes) {
  PageAddress a;
  std::string path(1023, 'p');
  EXPECT_EQ(ParsePageAddress("rekka:" + path + "?disc=1", &a), S_OK);
  EXPECT_EQ(a.path, path);
  // Longer paths are refused rather than cut to a different file's name.
  EXPECT_EQ(ParsePageAddress("rekka:" + path + "q?disc=1", &a), INET_E_INVALID_URL);
}

TEST(PageAddressWriters, AddressesGiveTheirPathBack) {
  // Written raw, the "?" in this path would start the query early and the rest of the name would
  // be lost, so the writers have to escape it for the parser to undo.
  const std::string path = "/home/x/100% sure?#\"<q>'/cat\xc3\xa9 & co.rkc";
  PageAddress a;
  ASSERT_EQ(ParsePageAddress(DiscAddress(path, 0x7a0b2c09), &a), S_OK);
  EXPECT_EQ(a.kind, PageKind::kDisc);
  EXPECT_EQ(a.path, path);
  EXPECT_EQ(a.disc_id, 0x7a0b2c09u);
  ASSERT_EQ(ParsePageAddress(TrackAddress(path, 5, 3), &a), S_OK);
  EXPECT_EQ(a.kind, PageKind::kTrack);
  EXPECT_EQ(a.track, 3);
  ASSERT_EQ(ParsePageAddress(LetterAddress(path, 'Q'), &a), S_OK);
  EXPECT_EQ(a.filter, 'Q');
  ASSERT_EQ(ParsePageAddress(LetterAddress(path, kFilterOther), &a), S_OK);
  EXPECT_EQ(a.filter, kFilterOther);
  ASSERT_EQ(ParsePageAddress(IndexAddress(path), &a), S_OK);
  EXPECT_EQ(a.kind, PageKind::kIndex);
  EXPECT_EQ(a.path, path);

  // The exact spelling matters where links are compared as text: ids are padded to eight hex
  // digits, 0x1234 becoming 00001234, and the index keeps a bare "?" at its end.
  EXPECT_EQ(DiscAddress("/m/d.rkc", 0x1234), "rekka:/m/d.rkc?disc=00001234");
  EXPECT_EQ(TrackAddress("/m/d.rkc", 0x1234, 2), "rekka:/m/d.rkc?disc=00001234&track=2");
  EXPECT_EQ(LetterAddress("/m/d.rkc", kFilterDigits), "rekka:/m/d.rkc?alpha=digits");
  EXPECT_EQ(IndexAddress("/m/d.rkc"), "rekka:/m/d.rkc?");
}

}  // namespace
}  // namespace rekka::pages
