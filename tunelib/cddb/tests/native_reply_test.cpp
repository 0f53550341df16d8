#include "tunelib/cddb/native_reply.h"

#include <gtest/gtest.h>

#include "tunelib/cddb/reply_text.h"

namespace vantrel::cddb {
namespace {

TEST(ReplyCode, AcceptsOnlyTheThreeDigitForms) {
  EXPECT_EQ(ParseReplyCode("200"), 200);
  EXPECT_EQ(ParseReplyCode("211"), 211);
  EXPECT_EQ(ParseReplyCode("230"), 230);
  EXPECT_EQ(ParseReplyCode("431"), 431);
  for (const char* bad : {"600", "030", "240", "2x0", "20 ", "20", "", "abc"}) {
    EXPECT_THROW(ParseReplyCode(bad), CDDBException) << bad;
  }
}

TEST(ReplyAssembler, MultiLineEndsAtTheDotLineAndLeavesWhatFollows) {
  ReplyAssembler reply(true);
  std::string data = " OK\r\nTTITLE0=a\r\n.x\r\n.\r\n230 bye\r\n";
  size_t taken = reply.Feed(data.substr(0, 10));
  taken += reply.Feed(std::string_view(data).substr(taken));
  EXPECT_TRUE(reply.done());
  EXPECT_EQ(data.substr(taken), "230 bye\r\n");
  EXPECT_EQ(reply.text(), " OK\r\nTTITLE0=a\r\n.x\r\n.\r\n");

  ReplyAssembler bare(true);
  bare.Feed(" OK\n.\n");
  EXPECT_TRUE(bare.done());

  ReplyAssembler single(false);
  EXPECT_EQ(single.Feed(" rock 1 A / B\r\nrest"), 15u);
  EXPECT_TRUE(single.done());
}

TEST(ReplyAssembler, KeepsTheCompleteLinesWithinTheLimitButReadsToTheEnd) {
  ReplyAssembler reply(true);
  std::string big = " OK\r\n" + std::string(40000, 'x') + "\r\n.\r\n";
  EXPECT_EQ(reply.Feed(big), big.size());
  EXPECT_TRUE(reply.done());
  EXPECT_EQ(reply.text(), " OK\r\n");  // the long line did not fit whole

  ReplyAssembler lines(true);
  std::string many = " OK\r\n";
  while (many.size() < 2 * kReplyTextMax) many += "EXTD=notes\r\n";
  lines.Feed(many + ".\r\n");
  EXPECT_LE(lines.text().size(), kReplyTextMax);
  EXPECT_GT(lines.text().size(), kReplyTextMax - 16);
  EXPECT_EQ(lines.text().substr(lines.text().size() - 12), "EXTD=notes\r\n");
}

struct ExactCase {
  const char* text;
  const char* category;
  uint32_t id;
  const char* artist;
  const char* title;
};

TEST(ExactMatch, SlashColonAndArtistOnlyForms) {
  const ExactCase cases[] = {
      {" rock 1502fb03 Some Artist / Some Title\r\n", "rock", 0x1502FB03, "Some Artist",
       "Some Title"},
      {" jazz 0200b401 Some Artist: Some Title  \r\n", "jazz", 0x0200B401, "Some Artist",
       "Some Title"},
      {" misc 0000000a Just One Name   \r\n", "misc", 0xA, "Just One Name", ""},
      {" rock 1502fb03 Trailing Slash /\r\n", "rock", 0x1502FB03, "Trailing Slash /", ""},
      // " / " divides; a slash inside the artist stays, without " / " the first one divides.
      {" rock 1502fb03 AC/DC / Back in Black\r\n", "rock", 0x1502FB03, "AC/DC", "Back in Black"},
      {" rock 1502fb03 AC/DC\r\n", "rock", 0x1502FB03, "AC", "DC"},
  };
  for (const ExactCase& c : cases) {
    CddbMatch match;
    ParseExactMatch(c.text, &match);
    EXPECT_EQ(match.category, c.category) << c.text;
    EXPECT_EQ(match.discId, c.id) << c.text;
    EXPECT_EQ(match.artist, c.artist) << c.text;
    EXPECT_EQ(match.title, c.title) << c.text;
  }
  CddbMatch match;
  EXPECT_THROW(ParseExactMatch(" rock\r\n", &match), CDDBException);
  EXPECT_THROW(ParseExactMatch(" rock zz Artist\r\n", &match), CDDBException);
}

TEST(InexactMatches, FillsAtMostTheRoomGiven) {
  std::string text = " Found inexact matches\r\n";
  for (int i = 0; i < 20; ++i) text += "rock " + std::to_string(10 + i) + " Artist / Title\r\n";
  text += ".\r\n";
  CddbMatch matches[16];
  EXPECT_EQ(ParseInexactMatches(text, matches, 16), 16);
  EXPECT_EQ(matches[15].discId, 0x25u);
  EXPECT_EQ(matches[15].artist, "Artist");
}

TEST(InexactMatches, StopsAtTheDotAndRejectsBrokenLines) {
  CddbMatch matches[4];
  EXPECT_EQ(ParseInexactMatches(" list\r\nrock 1 A/B / C/D\r\nblues 2 Only Artist\r\n.\r\n", matches, 4), 2);
  EXPECT_EQ(matches[0].artist, "A/B");
  EXPECT_EQ(matches[0].title, "C/D");
  EXPECT_EQ(matches[1].artist, "Only Artist");
  EXPECT_TRUE(matches[1].title.empty());
  for (const char* bad : {" list", " list\r\nrock\r\n.\r\n", " list\r\nrock 1 A / B"}) {
    EXPECT_THROW(ParseInexactMatches(bad, matches, 4), CDDBException) << bad;
  }
}

std::string ReadReply(const std::string& lines) { return " rock 1 entry follows\r\n" + lines + ".\r\n"; }

TEST(CollectTitles, TitlesByIndexWithGapsLeftEmpty) {
  CddbMatch match;
  match.trackCount = 12;
  ASSERT_TRUE(CollectTitles(ReadReply("DTITLE=A / B\r\nTTITLE0=First  \r\nTTITLE5=Sixth\r\n"
                                      "TTITLE3=\r\nTTITLE-1=x\r\nTTITLE5=Sixth again\r\nEXTT0=\r\n"),
                            &match));
  ASSERT_EQ(match.trackTitles.size(), 12u);
  EXPECT_EQ(match.trackTitles[0], "First");
  EXPECT_EQ(match.trackTitles[3], "");
  EXPECT_EQ(match.trackTitles[5], "Sixth again");
  EXPECT_EQ(match.trackCount, 12);
}

TEST(CollectTitles, TitlesPastTheDiscsTracksLeaveItsTrackCount) {
  CddbMatch match;
  match.trackCount = 3;
  ASSERT_TRUE(CollectTitles(ReadReply("TTITLE0=a\r\nTTITLE1=b\r\nTTITLE2=c\r\nTTITLE3=d\r\n"), &match));
  EXPECT_EQ(match.trackCount, 3);
  EXPECT_EQ(match.trackTitles.size(), 4u);
}

TEST(CollectTitles, FailuresLeaveTheTitlesUnset) {
  for (const std::string& bad :
       {ReadReply("TTITLE0=a\r\nTTITLE100=too far\r\n"), ReadReply("DTITLE=A / B\r\n"),
        std::string(" rock 1\r\nTTITLE0=a"), std::string(" no status line end")}) {
    CddbMatch match;
    match.trackCount = 2;
    EXPECT_FALSE(CollectTitles(bad, &match)) << bad;
    EXPECT_TRUE(match.trackTitles.empty());
  }
}

TEST(ReplyText, Latin1BecomesUtf8AndCutsKeepCharactersWhole) {
  EXPECT_EQ(ReplyFieldToUtf8("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(ReplyFieldToUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(ReplyFieldToUtf8("Se\xF1or A\xF1o"), "Se\xC3\xB1or A\xC3\xB1o");
  // A UTF-8 field cut inside a character by the field length limit.
  std::string cut = std::string(254, 'x') + "\xD0";
  EXPECT_EQ(ReplyFieldToUtf8(cut), std::string(254, 'x'));
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(CutUtf8(std::string(100, 'x'), kDiscTextMax).size(), kDiscTextMax);
}

TEST(ReplyText, ControlCharactersOfEveryKindAreRemoved) {
  EXPECT_EQ(ReplyFieldToUtf8("\x1b[2JA\tB\x7f\x07"), "[2JA B");
  EXPECT_EQ(ReplyFieldToUtf8("Caf\xC3\xA9\xC2\x9B" "1m"), "Caf\xC3\xA9" "1m");  // C1 in UTF-8
  EXPECT_EQ(ReplyFieldToUtf8("Caf\xE9\x9B" "1m"), "Caf\xC3\xA9" "1m");           // C1 in Latin-1
  EXPECT_EQ(ReplyFieldToUtf8("\xC2\xA0no-break"), "\xC2\xA0no-break");        // U+00A0 stays
}

}  // namespace
}  // namespace vantrel::cddb
