#include "tunelib/cddb/http_gateway.h"

#include <gtest/gtest.h>

#include "tunelib/cddb/lookup.h"

namespace vantrel::cddb {
namespace {

const int kOffsets[] = {150, 20262, 40625};

CddbMatch ThreeTrackDisc() {
  CddbMatch disc;
  disc.discId = 0x1502FB03;
  disc.trackCount = 3;
  disc.frameOffsets = kOffsets;
  disc.discSeconds = 765;
  return disc;
}

TEST(GatewayRequest, QueryAndReadUrls) {
  CddbMatch disc = ThreeTrackDisc();
  EXPECT_EQ(GatewayUrl("gw.example", BuildQueryRequest("~cddb/cddb.cgi", disc, "me@example.org")),
            "http://gw.example/~cddb/cddb.cgi?cmd=cddb+query+1502fb03+3+150+20262+40625+765"
            "&hello=me%40example.org+localhost+Tunebay+3.0&proto=1");
  EXPECT_EQ(GatewayUrl("gw.example:8080", BuildReadRequest("cgi-bin/cddb.cgi", "rock", 0x0200B401, "x")),
            "http://gw.example:8080/cgi-bin/cddb.cgi?cmd=cddb+read+rock+0200b401"
            "&hello=x+localhost+Tunebay+3.0&proto=1");
  EXPECT_EQ(GatewayUrl("https://gnudb.gnudb.org/", "p?q"), "https://gnudb.gnudb.org/p?q");
  disc.trackCount = 0;
  EXPECT_EQ(BuildQueryRequest("p", disc, "x").substr(0, 34), "p?cmd=cddb+query+1502fb03+0+765&he");
}

TEST(GatewayRequest, AnAddressWithSpaceAmpersandAndPlusStaysOneHelloWord) {
  std::string url = BuildQueryRequest("p", ThreeTrackDisc(), "a b&c+d@x");
  EXPECT_NE(url.find("&hello=a_b%26c%2Bd%40x+localhost+Tunebay+3.0&proto=1"), std::string::npos);
}

struct QueryCase {
  const char* body;
  HRESULT result;
  const char* category;
  const char* artist;
  const char* title;
};

TEST(GatewayQueryReply, CodesAndMatchForms) {
  const QueryCase cases[] = {
      {"200 rock 1502fb03 Some Artist / Some Title\r\n", S_OK, "rock", "Some Artist", "Some Title"},
      {"200 rock 1502fb03 Some Artist\r\n", S_OK, "rock", "Some Artist", ""},
      {"200 rock 1502fb03 AC/DC / Back in Black\r\n", S_OK, "rock", "AC/DC", "Back in Black"},
      {"211 Found inexact matches\r\nrock 1502fb04 AC/DC / Live\r\n.\r\n", S_OK, "rock", "AC/DC",
       "Live"},
      {"200 rock\r\n", kUnsupportedFormat, "", "", ""},
      {"202 No match for disc ID 1502fb03.\r\n", kNoMatch, "", "", ""},
      {"211 Found inexact matches\r\n\r\nblues 1502fb04 First / One\r\nrock 1502fb05 Second / Two\r\n.\r\n",
       S_OK, "blues", "First", "One"},
      {"211 Found inexact matches\n.\n", kUnsupportedFormat, "", "", ""},
      {"211 Found inexact matches", kUnsupportedFormat, "", "", ""},
      {"500 Command syntax error\r\n", kServerError, "", "", ""},
      {"<html>Service unavailable</html>", kServerError, "", "", ""},
      {"", kServerError, "", "", ""},
  };
  for (const QueryCase& c : cases) {
    CddbMatch match = ThreeTrackDisc();
    EXPECT_EQ(ParseHttpQueryReply(c.body, &match), c.result) << c.body;
    EXPECT_EQ(match.category, c.category) << c.body;
    EXPECT_EQ(match.artist, c.artist) << c.body;
    EXPECT_EQ(match.title, c.title) << c.body;
  }
}

TEST(GatewayReadReply, TitlesOfTheDiscsTracksWithContinuations) {
  CddbMatch match = ThreeTrackDisc();
  ASSERT_EQ(ParseHttpReadReply("210 rock 1502fb03 entry follows\nDTITLE=A / B\nTTITLE0=One\r\n"
                               "TTITLE2=Three, part one\nTTITLE2=, part two\nTTITLE5=\n.\n",
                               &match),
            S_OK);
  ASSERT_EQ(match.trackTitles.size(), 3u);
  EXPECT_EQ(match.trackTitles[0], "One");
  EXPECT_EQ(match.trackTitles[1], "");
  EXPECT_EQ(match.trackTitles[2], "Three, part one, part two");
  EXPECT_EQ(match.trackCount, 3);

  CddbMatch four = ThreeTrackDisc();
  ASSERT_EQ(ParseHttpReadReply("210 x\nTTITLE0=a\nTTITLE3=d\n.\n", &four), S_OK);
  EXPECT_EQ(four.trackCount, 3);  // TTITLE3 names no track of the disc
  EXPECT_EQ(ParseHttpReadReply("401 rock 1502fb03 No such CD entry\n", &four), kServerError);
}

TEST(ResultMessages, TableOfTheLookupCodes) {
  EXPECT_EQ(LookupResultMessage(S_OK, ""), "");
  EXPECT_EQ(LookupResultMessage(E_ABORT, "ignored"), "");
  EXPECT_EQ(LookupResultMessage(kConnectionError, ""), "General connection error.");
  EXPECT_EQ(LookupResultMessage(kConnectionError, "Could not connect"), "Could not connect");
  EXPECT_EQ(LookupResultMessage(kNoMatch, ""), "No match found on server.");
  EXPECT_EQ(LookupResultMessage(kServerError, ""), "Target server or proxy has returned an error.");
  EXPECT_EQ(LookupResultMessage(kUnsupportedFormat, ""), "Unsupported response format.");
  EXPECT_EQ(LookupResultMessage(kAccessDenied, ""), "Access denied.");
  EXPECT_EQ(LookupResultMessage(kNoSmtpServer, ""), "Please specify SMTP server in Options dialog.");
  EXPECT_EQ(LookupResultMessage(kNoEmailAddress, ""),
            "Please specify your e-mail address in Options dialog.");
  EXPECT_EQ(LookupResultMessage(E_FAIL, ""), "Unspecified error.");
  EXPECT_EQ(LookupResultMessage(static_cast<HRESULT>(0x80001999), ""), "Error 0x80001999");
}

}  // namespace
}  // namespace vantrel::cddb
