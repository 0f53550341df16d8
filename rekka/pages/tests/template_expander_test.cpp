// The template language against discs and lists held in memory.
#include "rekka/pages/template_expander.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/debug/debug_output.h"
#include "rekka/pages/disc_list.h"
#include "rekka/pages/tests/memory_templates.h"

namespace rekka::pages {
namespace {

using testing::MemoryServices;
using testing::MemoryTemplates;

class ExpanderTest : public ::testing::Test {
 protected:
  // Expands `text` as template `name` with disc_ as the current disc.
  std::string Run(const std::string& name, const std::string& text, int32_t track = -1) {
    templates_.Set(name, text);
    TemplateExpander e(&templates_, &services_, path_);
    e.set_disc(&disc_);
    e.set_track(track);
    return e.Expand(name, true);
  }

  std::string path_ = "/music/default.rkc";
  MemoryDisc disc_{0x7a0b2c09};
  MemoryTemplates templates_;
  MemoryServices services_;
};

TEST_F(ExpanderTest, PercentSignsAndUnknownTags) {
  disc_.Put("Artist", "Abba");
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"100%% sure", "100% sure"},
      {"before %ARTIST", "before "},
      {"%artist%/%Artist%", "Abba/Abba"},
      {"%TRACKNUM%", "?TRACKNUM?"},
      {"%no such tag%!", "?no such tag?!"},
      {"%%%%", "%%"},
      {"%", ""},
      {"a%%%ARTIST%%%b", "a%Abba%b"},
      {"%TOPURL%", "rekka:/music/default.rkc?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("disc", c.text), c.out) << c.text;
  // Values are not scanned again.
  disc_.Put("Title", "%ARTIST%");
  EXPECT_EQ(Run("disc", "%TITLE%"), "%ARTIST%");
  // A template of another name knows only TOPURL.
  EXPECT_EQ(Run("other", "%ARTIST%%TOPURL%"), "?ARTIST?rekka:/music/default.rkc?");
}

TEST_F(ExpanderTest, DiscTagsAndTheirDefaults) {
  const std::string text =
      "%ARTIST%|%TITLE%|%DISCURL%|%TIME%|%COMMENT%|%COVER%|%RELDATE%|%LABEL%|%MONOSTEREO%|"
      "%STUDIOLIVE%|%CATEG%";
  EXPECT_EQ(Run("disc", text),
            "Unknown Artist|Unknown CD|rekka:/music/default.rkc?disc=7a0b2c09||<BR>||N/A|N/A |"
            "Stereo|Studio|N/A");
  disc_.Put("Artist", "Ann")
      .Put("Title", "Songs")
      .Put("UserComment", "good\r\nvery")
      .Put("ReleaseDate", "1999")
      .Put("Label", "Lbl")
      .Put("Number", "N-1")
      .Put("Mono", 1)
      .Put("Live", "1")
      .Put("Category", "rock");
  EXPECT_EQ(Run("qdisc", text),
            "Ann|Songs|rekka:/music/default.rkc?disc=7a0b2c09||good<BR>very<BR>||1999|Lbl N-1|"
            "Mono|Live|rock");
  // An empty text stays empty rather than taking the default, but for the
  // release date and the label, which older sheets stored empty.
  disc_.Put("Category", "").Put("ReleaseDate", "").Put("Label", "");
  EXPECT_EQ(Run("disc", "[%CATEG%|%RELDATE%|%LABEL%]"), "[|N/A|N/A N-1]");
}

TEST_F(ExpanderTest, TracksListEachTrackThroughDtrack) {
  templates_.Set("dtrack", "(%TRACKNUM% %TITLE% %TIME%)");
  disc_.Put("TrackCount", 3).Put("Track1", "One").Put("Time1", 13500).Put("Time2", -1);
  EXPECT_EQ(Run("disc", "%TRACKS%"), "(1 One 3:00)(2 Unknown track data track)(3 Unknown track )");
  // The disc's time is its tracks' together; a data track adds nothing.
  EXPECT_EQ(Run("disc", "%TIME%"), "3:00");
  disc_.Put("Time3", 4500 * 70 + 75 * 9 + 74);
  EXPECT_EQ(Run("disc", "%TIME%"), "73:09");
  disc_.Put("TrackCount", -5);
  EXPECT_EQ(Run("disc", "[%TRACKS%]"), "[]");
  // A damaged count cannot make the page endless.
  disc_.Put("TrackCount", 0x7FFFFFFF);
  templates_.Set("dtrack", "x");
  EXPECT_EQ(Run("disc", "%TRACKS%").size(), static_cast<size_t>(kMaxListedTracks));
}

TEST_F(ExpanderTest, TrackTags) {
  disc_.Put("Artist", "Band")
      .Put("Title", "Album")
      .Put("Track2", "Song")
      .Put("Artist2", "Band")
      .Put("Time2", 4500 * 61 + 75 * 7)
      .Put("Lyric2", "  la la\nla  \n")
      .Put("UserComment2", "c");
  EXPECT_EQ(Run("track",
                "%DISPNAME%|%ARTIST%|[%ZARTIST%]|%TRACKNUM%|%DISCTITLE%|%LYRIC%|"
                "%TITLE%|%TIME%|%COMMENT%|%TRACKURL%|%DISCURL%",
                1),
            "Song|Band|[Band]|2|Album|la la<BR>la<BR>|Song|61:07|c<BR>|"
            "rekka:/music/default.rkc?disc=7a0b2c09&amp;track=1|"
            "rekka:/music/default.rkc?disc=7a0b2c09");
  disc_.Put("Artist2", "Guest").Put("Instrumental2", 1);
  EXPECT_EQ(Run("dtrack", "%DISPNAME%|%ARTIST%|%LYRIC%", 1), "Guest / Song|Guest|Instrumental");
  EXPECT_EQ(Run("track", "%DISPNAME%|%ARTIST%|%LYRIC%|%TITLE%|%TIME%", 4),
            "|Band|Lyrics not available|Unknown track|");
  disc_.Put("Studio5", "Abbey").Put("RecordingDate5", "1969");
  EXPECT_EQ(Run("track", "%STUDIO%/%RECORDINGDATE%/%COMPOSER%", 4), "Abbey/1969/");
}

TEST_F(ExpanderTest, EveryRecordTextIsEscaped) {
  const std::string evil = "<script>x</script>&\"";
  const std::string safe = "&lt;script&gt;x&lt;/script&gt;&amp;&quot;";
  for (const char* field :
       {"Artist", "Title", "UserComment", "ReleaseDate", "Label", "Number", "Category", "Track1",
        "Artist1", "UserComment1", "Lyric1", "Composer1"}) {
    disc_.Put(field, evil);
  }
  std::string disc = Run("disc", "%ARTIST%%TITLE%%COMMENT%%RELDATE%%LABEL%%CATEG%");
  std::string track = Run("track",
                          "%DISPNAME%%ARTIST%%ZARTIST%%COMMENT%%DISCTITLE%%LYRIC%"
                          "%TITLE%%COMPOSER%",
                          0);
  EXPECT_EQ(disc.find('<'), disc.find("<BR>"));  // the only markup: line breaks of COMMENT
  EXPECT_EQ(track.find("<s"), std::string::npos);
  EXPECT_NE(track.find(safe), std::string::npos);
  // Paths inside addresses stay inside their attribute.
  path_ = "/x/\"><script>/d.rkc";
  std::string url = Run("disc", "<a href=\"%DISCURL%\">");
  EXPECT_EQ(url, "<a href=\"rekka:/x/%22%3E%3Cscript%3E/d.rkc?disc=7a0b2c09\">");
}

TEST_F(ExpanderTest, CoverWritesAPrivateFile) {
  templates_.Set("cover", "<img src=\"%COVERURL%\">");
  EXPECT_EQ(Run("disc", "[%COVER%]"), "[]");
  disc_.set_cover("JPEG bytes");
  std::string page = Run("disc", "%COVER%");
  const std::string head = "<img src=\"file:";
  ASSERT_EQ(page.compare(0, head.size(), head), 0) << page;
  std::string file = page.substr(head.size(), page.size() - head.size() - 2);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(file.substr(file.size() - 4), ".jpg");
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "JPEG bytes");
}

TEST_F(ExpanderTest, MissingTemplatesGiveTheErrorText) {
  EXPECT_EQ(Run("disc", "%COVER%"), "");  // no cover: "cover" is not even asked for
  disc_.set_cover("x");
  std::string sub = Run("disc", "<p>%COVER%</p>");
  EXPECT_EQ(sub,
            "<p><FONT FACE=\"Verdana,Helvetica,Sans-Serif\" COLOR=Red SIZE=\"+2\">There was an "
            "error accessing template file<BR>/templates/cover.tem<BR></FONT></p>");
  TemplateExpander e(&templates_, &services_, path_);
  std::string page = e.Expand("allist", true);
  EXPECT_EQ(page.rfind("<HTML><HEAD><TITLE>Error</TITLE></HEAD><BODY BGCOLOR=#ffffff>", 0), 0u);
  EXPECT_NE(page.find("/templates/allist.tem<BR></FONT></BODY></HTML>"), std::string::npos);
}

class ListExpanderTest : public ::testing::Test {
 protected:
  ListExpanderTest()
      : services_({{1, "abba", "Gold"},
                   {2, "ABBA", "Arrival"},
                   {3, "3 Doors Down", "Away"},
                   {4, "\xc3\x89lan", "Fr"},
                   {5, "Unknown Artist", "Unknown CD"},
                   {6, "", "Empty"},
                   {7, "Beatles", "Unknown CD"},
                   {8, "beatles", "Abbey Road"}}) {
    templates_.Set("alitem", "[%ALITEM% %ALITEMCOUNT% %ALITEMURL%]")
        .Set("dalitem", "(%ALITEM%)")
        .Set("qdisc", "{%ARTIST%/%TITLE%/%DISCURL%}")
        .Set("allist", "%ALLIST%|%DISCCOUNT%|%DISCLIST%")
        .Set("query", "%ALLIST%|%DISCLIST%|%DISCCOUNT%");
  }
  std::string Run(const std::string& name, char filter) {
    TemplateExpander e(&templates_, &services_, "/c.rkc");
    e.set_filter(filter);
    return e.Expand(name, true);
  }
  MemoryTemplates templates_;
  MemoryServices services_;
};

TEST_F(ListExpanderTest, IndexCountsEveryLetter) {
  std::string page = Run("allist", kFilterAll);
  EXPECT_EQ(page,
            "[0-9 1 rekka:/c.rkc?alpha=digits][A 2 rekka:/c.rkc?alpha=A][B 2 rekka:/c.rkc?alpha=B]"
            "(C)(D)(E)(F)(G)(H)(I)(J)(K)(L)(M)(N)(O)(P)(Q)(R)(S)(T)[U 1 rekka:/c.rkc?alpha=U]"
            "(V)(W)(X)(Y)(Z)[other 2 rekka:/c.rkc?alpha=other]|8|?DISCLIST?");
  EXPECT_EQ(services_.list_requests(), 1);  // one list for the whole page
}

TEST_F(ListExpanderTest, LetterPageListsMatchingDiscsInOrder) {
  std::string page = Run("query", 'B');
  size_t bar = page.find('|');
  EXPECT_EQ(page.substr(bar),
            "|{beatles/Abbey Road/rekka:/c.rkc?disc=00000008}"
            "{Beatles/Unknown CD/rekka:/c.rkc?disc=00000007}|?DISCCOUNT?");
  page = Run("query", kFilterOther);
  EXPECT_NE(page.find("{\xc3\x89lan/Fr/"), std::string::npos);
  EXPECT_NE(page.find("{/Empty/"), std::string::npos);
  vantrel::debug::ScopedCapture capture;
  page = Run("query", kFilterDigits);
  EXPECT_NE(page.find("|{3 Doors Down/Away/rekka:/c.rkc?disc=00000003}|"), std::string::npos);
  EXPECT_NE(capture.Text().find("ms (Substitute complete)\n"), std::string::npos);
}

TEST_F(ListExpanderTest, CountsChooseTheirWordByTheValue) {
  // The letters with discs: 0-9 (one), A (two), B (two), U (one), other (two).
  struct Case {
    const char* alitem;
    const char* out;
  } cases[] = {
      {"%ALITEMCOUNT% %ALITEMCOUNT|disc|discs%;", "1 disc;2 discs;2 discs;1 disc;2 discs;"},
      {"%alitemcount|<b>one</b>|%", "<b>one</b><b>one</b>"},
      {"%ALITEMCOUNT||n%", "nnn"},
      {"%ALITEM|x|y%", "yyyyy"},  // "0-9", "A" ... are not 1
      {"%ALITEMCOUNT|disc%", "?ALITEMCOUNT|disc?"},
      {"%ALITEMCOUNT|a|b|c%", "?ALITEMCOUNT|a|b|c?"},
      {"%DISCCOUNT|a|b%", "?DISCCOUNT|a|b?"},  // a tag of the index, not of a letter
  };
  for (const Case& c : cases) {
    templates_.Set("alitem", c.alitem).Set("dalitem", "").Set("allist", "%ALLIST%");
    std::string expected = c.out;
    if (expected.front() == '?') expected = expected + expected + expected + expected + expected;
    EXPECT_EQ(Run("allist", kFilterAll), expected) << c.alitem;
  }
  templates_.Set("allist", "%DISCCOUNT% %DISCCOUNT|disc|discs%");
  EXPECT_EQ(Run("allist", kFilterAll), "8 discs");
}

TEST(DiscList, FiltersTakeTheFirstByte) {
  struct Case {
    const char* artist;
    char filter;
  } cases[] = {{"abba", 'A'},
               {"Abba", 'A'},
               {"3 Doors", kFilterDigits},
               {"zz", 'Z'},
               {"\xc3\x89lan", kFilterOther},
               {"", kFilterOther},
               {"(x)", kFilterOther},
               {"_", kFilterOther},
               {"[", kFilterOther}};
  for (const Case& c : cases) {
    for (size_t i = 0; i < kLetterCount; ++i) {
      EXPECT_EQ(MatchesFilter(c.artist, LetterAt(i)), LetterAt(i) == c.filter)
          << c.artist << " " << LetterAt(i);
    }
    EXPECT_FALSE(MatchesFilter(c.artist, kFilterAll));
  }
}

TEST(DiscList, SortsByArtistThenTitleIgnoringCase) {
  std::vector<ListedDisc> discs = {{1, "beta", "b"},        {2, "Alpha", "z"},
                                   {3, "alpha", "A"},       {4, "\xc3\x89lan", "x"},
                                   {5, "\xc3\xa9lan", "a"}, {6, "Alpha", "Unknown CD"},
                                   {7, "Zed", "q"}};
  SortListedDiscs(&discs);
  std::vector<uint32_t> order;
  for (const ListedDisc& d : discs) order.push_back(d.id);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 6, 2, 1, 7, 5, 4}));
}

}  // namespace
}  // namespace rekka::pages
