// The CDDB importer through its component interfaces: real-world disc files,
// the storing rules, the filter, encodings, bad input and a large import.
#include <gmock/gmock.h>

#include "tuneport/cddb_disc_rules.h"
#include "tuneport/testing/xmcd_samples.h"
#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class CddbImportTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    importer_ = NewPlugin<IImporter>(CLSID_CddbPlugin, IID_IImporter);
    ASSERT_EQ(importer_.As(IID_ICddbImportOptions, &options_), S_OK);
    site_ = NewSite();
  }

  HRESULT Import(const std::vector<std::string>& files, const std::string& category = "folk",
                 bool extract_times = true) {
    std::vector<std::u16string> wide;
    for (const std::string& f : files) wide.push_back(W(f));
    std::vector<const OLECHAR*> paths;
    for (const std::u16string& w : wide) paths.push_back(w.c_str());
    EXPECT_EQ(options_->SetFiles(static_cast<uint32_t>(paths.size()), paths.data()), S_OK);
    EXPECT_EQ(options_->SetCategory(W(category).c_str()), S_OK);
    EXPECT_EQ(options_->SetExtractTimes(extract_times), S_OK);
    site_->results.clear();
    return importer_->Import(db_.Get(), site_.Get(), 0, nullptr);
  }
  HRESULT ImportText(const std::string& xmcd, bool extract_times = true) {
    return Import({WriteFile("disc.xmcd", xmcd)}, "misc", extract_times);
  }
  PluginResult Result() {
    EXPECT_EQ(site_->results.size(), 1u);
    return site_->results.empty() ? PluginResult{} : site_->results.back();
  }

  Ref<IImporter> importer_;
  Ref<ICddbImportOptions> options_;
  Ref<RecordingSite> site_;
};

TEST_F(CddbImportTest, RealWorldFileStoresEveryFieldUnderBothIds) {
  ASSERT_EQ(Import({DATA_DIR "/two_ids.xmcd"}), S_OK);
  for (uint32_t id : {0x9a0a270bu, 0x9a0a270cu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Disc(id, "Artist"), "The Example Ensemble");
    EXPECT_EQ(Disc(id, "Title"), "Songs From the Long Winter");
    EXPECT_EQ(Disc(id, "TrackCount"), "i:11");
    EXPECT_EQ(Disc(id, "VariousArtists"), "i:0");
    EXPECT_EQ(Disc(id, "Category"), "folk");
    EXPECT_EQ(Disc(id, "1stTrackOffset"), "i:150");
    EXPECT_EQ(Disc(id, "Track1"), "Morning Train");
    EXPECT_EQ(Disc(id, "Track3"),
              "A Very Long Track Title That Was Written On Two Lines Because Of Its Length");
    EXPECT_EQ(Disc(id, "Track4"), "Café du Nord");
    EXPECT_EQ(Disc(id, "Track5"), "Ballad / Part 1");
    EXPECT_EQ(Disc(id, "Track7"), "");
    EXPECT_EQ(Disc(id, "Track11"), "Coda");
    EXPECT_EQ(Disc(id, "Time1"), "i:20902");
    EXPECT_EQ(Disc(id, "Time11"), "i:19833");  // 2602 * 75 - 175317
    EXPECT_EQ(Disc(id, "Track12"), "<missing>");
  }
  PluginResult r = Result();
  EXPECT_EQ(r.processed, 2u);
  EXPECT_EQ(r.created, 2u);
  EXPECT_THAT(site_->statuses, ElementsAre("Importing file 1 of 1"));
  // 0 of 100 when the file starts, then the share read at the end of the
  // record (the extended data after it is still unread).
  ASSERT_EQ(site_->progress.size(), 2u);
  EXPECT_THAT(site_->progress[0], Pair(0u, 100u));
  EXPECT_GT(site_->progress[1].first, 50u);
  EXPECT_LT(site_->progress[1].first, 100u);
}

TEST_F(CddbImportTest, CrLfFileWithoutOffsetsHasNoTimes) {
  ASSERT_EQ(Import({DATA_DIR "/crlf.xmcd"}, ""), S_OK);
  EXPECT_EQ(Disc(0x1b03e703, "Artist"), "Various Artists");
  EXPECT_EQ(Disc(0x1b03e703, "Title"), "Hits of the Year");
  EXPECT_EQ(Disc(0x1b03e703, "VariousArtists"), "i:1");
  EXPECT_EQ(Disc(0x1b03e703, "Track3"), "Three");
  EXPECT_EQ(Disc(0x1b03e703, "Category"), "<missing>");  // no category chosen
  EXPECT_EQ(Disc(0x1b03e703, "1stTrackOffset"), "<missing>");
  EXPECT_EQ(Disc(0x1b03e703, "Time1"), "<missing>");
}

TEST(CddbDiscRules, DiscTitleGivesArtistAndTitle) {
  struct Case {
    const char* disc_title;
    const char* artist;
    const char* title;
    bool various;
  };
  const Case cases[] = {
      {"Various / Best Of", "Various Artists", "Best Of", true},
      {"Some Band", "Some Band", "Some Band", false},
      {"/Odd: Thing", "/Odd", "Thing", false},  // a leading slash falls back to the colon
      {"/Nothing", "/Nothing", "/Nothing", false},
      {"Band: Live / Loud", "Band: Live", "Loud", false},  // the slash is tried first
      // " / " is the separator; a slash inside a name stays there.
      {"AC/DC / Back in Black", "AC/DC", "Back in Black", false},
      {"Artist / Title / Part 2", "Artist", "Title / Part 2", false},
      {"AC/DC/Back in Black", "AC", "DC/Back in Black", false},  // without " / ": the old rule
      {"Earth, Wind & Fire/Faces", "Earth, Wind & Fire", "Faces", false},
      {"  <VARIOUS ARTISTS>  /  Mix ", "Various Artists", "Mix", true},
      {"compilation./x", "Various Artists", "x", true},
      {"Various Artists, Volume 2 / y", "Various Artists, Volume 2", "y", false},
      {" / ", "Unknown Artist", "Unknown CD", false},
      {"", "Unknown Artist", "Unknown CD", false},
  };
  for (const Case& c : cases) {
    DiscNames names = SplitDiscTitle(c.disc_title);
    EXPECT_EQ(names.artist, c.artist) << c.disc_title;
    EXPECT_EQ(names.title, c.title) << c.disc_title;
    EXPECT_EQ(names.various, c.various) << c.disc_title;
  }
}

std::string TenTitlesThen(const std::string& extra) {
  std::string out = "# xmcd\nDISCID=00000abc\nDTITLE=A / B\n";
  for (int t = 0; t < 10; ++t) out += "TTITLE" + std::to_string(t) + "=T" + std::to_string(t) + "\n";
  return out + extra + ".\n";
}

TEST_F(CddbImportTest, TrackTitleLinesContinueOrBreakTheRecord) {
  ASSERT_EQ(ImportText(TenTitlesThen("TTITLE9= continued\n")), S_OK);
  EXPECT_EQ(Disc(0xabc, "Track10"), "T9 continued");
  EXPECT_EQ(Disc(0xabc, "TrackCount"), "i:10");

  ASSERT_EQ(db_->DeleteRecord(kRecordKindDisc, 0xabc), S_OK);
  for (const char* breaking : {"TTITLE11=skipped a track\n", "TTITLE8=too far back\n",
                               "TTITLE99999999999999999999=huge\n", "TTITLEx=\n"}) {
    ASSERT_EQ(ImportText(TenTitlesThen(breaking)), S_OK);
    EXPECT_EQ(Disc(0xabc, "Artist"), "<no record>") << breaking;
    EXPECT_TRUE(site_->results.empty()) << breaking;
  }
}

std::string WithHeader(const std::vector<int>& offsets, int seconds, int titles) {
  std::string out = "# xmcd\n#\n# Track frame offsets:\n";
  for (int o : offsets) out += "#    " + std::to_string(o) + "  \n";
  out += "#\n";
  if (seconds) out += "# Disc length: " + std::to_string(seconds) + " seconds\n";
  out += "DISCID=00000def\nDTITLE=X / Y\n";
  for (int t = 0; t < titles; ++t) out += "TTITLE" + std::to_string(t) + "=t\n";
  return out;
}

TEST_F(CddbImportTest, TrackTimesNeedOneOffsetPerTitleAndTheDiscLength) {
  ASSERT_EQ(ImportText(WithHeader({150, 30000, 57300}, 765, 3)), S_OK);
  EXPECT_EQ(Disc(0xdef, "1stTrackOffset"), "i:150");
  EXPECT_EQ(Disc(0xdef, "Time1"), "i:29850");
  EXPECT_EQ(Disc(0xdef, "Time3"), "i:75");  // 765 * 75 - 57300

  struct Case {
    const char* what;
    std::string xmcd;
    bool extract;
  };
  std::vector<int> twelve(12, 0);
  for (int i = 0; i < 12; ++i) twelve[static_cast<size_t>(i)] = 150 + i * 1000;
  const Case cases[] = {
      {"twelve offsets for eleven titles", WithHeader(twelve, 765, 11), true},
      {"no disc length", WithHeader({150, 30000, 57300}, 0, 3), true},
      {"extract off", WithHeader({150, 30000, 57300}, 765, 3), false},
  };
  for (const Case& c : cases) {
    db_->DeleteRecord(kRecordKindDisc, 0xdef);
    ASSERT_EQ(ImportText(c.xmcd, c.extract), S_OK);
    EXPECT_EQ(Disc(0xdef, "Track1"), "t") << c.what;
    EXPECT_EQ(Disc(0xdef, "1stTrackOffset"), "<missing>") << c.what;
    EXPECT_EQ(Disc(0xdef, "Time1"), "<missing>") << c.what;
  }
}

TEST_F(CddbImportTest, OffsetListEndsAtTheFirstLineThatIsNotANumber) {
  std::string xmcd =
      "# xmcd\n# Track frame offsets:\n#\t150\n# 99 bottles\n#\t30000\n"
      "# Disc length: 100 seconds\nDISCID=00000fed\nDTITLE=a/b\nTTITLE0=x\n";
  ASSERT_EQ(ImportText(xmcd), S_OK);
  EXPECT_EQ(Disc(0xfed, "Time1"), "i:7350");  // one offset: 100 * 75 - 150
}

TEST_F(CddbImportTest, RecordCutOffByTheEndOfTheFileIsStored) {
  ASSERT_EQ(ImportText("# xmcd\nDISCID=0000cafe\nDTITLE=Cut / Off\nTTITLE0=Last"), S_OK);
  EXPECT_EQ(Disc(0xcafe, "Track1"), "Last");
  EXPECT_EQ(Result().created, 1u);
}

TEST_F(CddbImportTest, FilterKeepsMatchingDiscsAndCountsTheOthersAsSkipped) {
  std::string xmcd =
      "# xmcd\nDISCID=00000001\nDTITLE=Big Band / Swing\nTTITLE0=a\n.\n"
      "# xmcd\nDISCID=00000002,00000003\nDTITLE=Trio / Swing\nTTITLE0=a\n.\n"
      "# xmcd\nDISCID=00000004\nDTITLE=Bandit / Other\nTTITLE0=a\n.\n";
  ASSERT_EQ(options_->SetFilter(kCddbFilterArtist, kCddbFilterContains, u"  BAND "), S_OK);
  ASSERT_EQ(ImportText(xmcd), S_OK);
  EXPECT_EQ(Disc(1, "Artist"), "Big Band");
  EXPECT_EQ(Disc(2, "Artist"), "<no record>");
  EXPECT_EQ(Disc(4, "Artist"), "Bandit");
  PluginResult r = Result();
  EXPECT_EQ(r.processed, 4u);
  EXPECT_EQ(r.skipped, 2u);  // both ids of the trio
  EXPECT_EQ(r.created, 2u);

  // The filter stays with the object; Equal on the title as well.
  ASSERT_EQ(options_->SetFilter(kCddbFilterTitle, kCddbFilterEqual, u"other"), S_OK);
  db_->DeleteRecord(kRecordKindDisc, 1);
  db_->DeleteRecord(kRecordKindDisc, 4);
  ASSERT_EQ(ImportText(xmcd), S_OK);
  EXPECT_EQ(Disc(1, "Artist"), "<no record>");
  EXPECT_EQ(Disc(4, "Artist"), "Bandit");
  EXPECT_EQ(options_->SetFilter(7, kCddbFilterEqual, u"x"), E_INVALIDARG);
  EXPECT_EQ(options_->SetFilter(kCddbFilterTitle, 7, u"x"), E_INVALIDARG);
}

TEST_F(CddbImportTest, Latin1AndUtf8TextsAreStoredAsUtf8) {
  std::string xmcd =
      "# xmcd\nDISCID=00001111\nDTITLE=Bj\xF6rk Ensemble / \xC9t\xE9\nTTITLE0=Caf\xE9\n.\n"
      // UTF-8, with a continuation line that splits one character in two.
      "# xmcd\nDISCID=00002222\nDTITLE=Motörhead Tribute / Élan\nTTITLE0=Caf\xC3\nTTITLE0=\xA9\n.\n";
  ASSERT_EQ(ImportText(xmcd), S_OK);
  EXPECT_EQ(Disc(0x1111, "Artist"), "Björk Ensemble");
  EXPECT_EQ(Disc(0x1111, "Title"), "Été");
  EXPECT_EQ(Disc(0x1111, "Track1"), "Café");
  EXPECT_EQ(Disc(0x2222, "Artist"), "Motörhead Tribute");
  EXPECT_EQ(Disc(0x2222, "Track1"), "Café");
}

// Control characters in a file's texts (terminal escape sequences, bells,
// C1 controls in UTF-8) are dropped as they are from CDDB replies; a tab
// becomes a space.
TEST_F(CddbImportTest, ControlCharactersAreNotStored) {
  const std::string xmcd =
      "# xmcd\nDISCID=00003333\nDTITLE=Evil\x1b[2J Band\x07 / Ti\xc2\x9b" "1mtle\tTwo\n"
      "TTITLE0=a\x1b]0;owned\x07z\x7f\n.\n"
      // Windows-1252 bytes beside a control character.
      "# xmcd\nDISCID=00004444\nDTITLE=Caf\xE9\x1b[0m / B\x08\x08x\nTTITLE0=\x01t\n.\n";
  ASSERT_EQ(Import({WriteFile("evil.xmcd", xmcd)}, "jazz\x1b[5m"), S_OK);
  EXPECT_EQ(Disc(0x3333, "Artist"), "Evil[2J Band");
  EXPECT_EQ(Disc(0x3333, "Title"), "Ti1mtle Two");
  EXPECT_EQ(Disc(0x3333, "Track1"), "a]0;ownedz");
  EXPECT_EQ(Disc(0x3333, "Category"), "jazz[5m");
  EXPECT_EQ(Disc(0x4444, "Artist"), "Café[0m");
  EXPECT_EQ(Disc(0x4444, "Title"), "Bx");
  EXPECT_EQ(Disc(0x4444, "Track1"), "t");
}

TEST_F(CddbImportTest, SeveralFilesInTheOrderChosenAndMissingOnesPassedOver) {
  std::string a = WriteFile("a.xmcd", "# xmcd\nDISCID=000000aa\nDTITLE=A/A\nTTITLE0=a\n.\n");
  std::string b = WriteFile("b.xmcd", "# xmcd\nDISCID=000000bb\nDTITLE=B/B\nTTITLE0=b\n.\n");
  ASSERT_EQ(Import({a, PathOf("missing.xmcd"), b}), S_OK);
  EXPECT_THAT(site_->statuses,
              ElementsAre("Importing file 1 of 3", "Importing file 2 of 3", "Importing file 3 of 3"));
  EXPECT_THAT(site_->progress, ElementsAre(Pair(0u, 100u), Pair(100u, 100u), Pair(0u, 100u),
                                           Pair(0u, 100u), Pair(100u, 100u)));
  EXPECT_EQ(Disc(0xaa, "Track1"), "a");
  EXPECT_EQ(Disc(0xbb, "Track1"), "b");
  // The file list served one import; without a dialog there is no other.
  EXPECT_EQ(importer_->Import(db_.Get(), site_.Get(), 0, nullptr), E_NOTIMPL);
}

TEST_F(CddbImportTest, BadInputStoresWhatIsValid) {
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919) % 251);
  std::string ids = "DISCID=";
  for (int i = 1; i <= 1000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%s%08x", i > 1 ? "," : "", 0x51000000u + static_cast<uint32_t>(i));
    ids += id;
  }
  std::string xmcd = garbage + "\n# xmcd\n" + ids + "\nDTITLE=Many / Ids\nTTITLE0=x\n.\n" +
                     "# xmcd\nDISCID=00000100\nDTITLE=" + std::string(100000, 'L') +
                     "\nTTITLE0=" + std::string(100000, 'T') + "\n.\n" +
                     "# xmcd\nDISCID=zz\nDTITLE=Bad/Id\nTTITLE0=x\n.\n" +
                     "# xmcd\nDISCID=00000200\nDTITLE=No tracks\n.\n" + garbage +
                     "\n# xmcd\nDISCID=00000300\nDTITLE=After / Garbage\nTTITLE0=ok\nTTITLE1=cut";
  ASSERT_EQ(ImportText(xmcd), S_OK);
  EXPECT_EQ(Disc(0x51000001, "Title"), "Ids");
  EXPECT_EQ(Disc(0x510003e8, "Title"), "Ids");
  EXPECT_EQ(Disc(0x100, "Track1").size(), 100000u);
  EXPECT_EQ(Disc(0x200, "Artist"), "<no record>");
  EXPECT_EQ(Disc(0x300, "Track2"), "cut");
  PluginResult r = Result();
  EXPECT_EQ(r.created, 1002u);
  EXPECT_EQ(DiscCount(), 1002u);
}

TEST_F(CddbImportTest, TenThousandDiscsInOneFileThenAgainAsOverwrites) {
  const std::string file = WriteFile("big.xmcd", SampleFile(10000, 0));
  ASSERT_EQ(Import({file}, "rock"), S_OK);
  PluginResult first = Result();
  EXPECT_EQ(first.processed, 10000u);
  EXPECT_EQ(first.created, 10000u);
  EXPECT_EQ(DiscCount(), 10000u);
  for (int i : {0, 4711, 9999}) {
    uint32_t id = SampleDiscId(0, i);
    EXPECT_EQ(Disc(id, "Title"), "Album " + std::to_string(i));
    EXPECT_EQ(Disc(id, "Artist"), "Artist " + std::to_string(i % 997));
    EXPECT_EQ(Disc(id, "Track12"), "Song 12 of disc " + std::to_string(i));
    EXPECT_EQ(Disc(id, "Time12"), "i:15600");  // 2410 * 75 - (150 + 11 * 15000)
    EXPECT_EQ(Disc(id, "Category"), "rock");
  }
  // The last record ends before its extended data: just under all of it.
  EXPECT_EQ(site_->progress.back().first, 99u);

  site_->answers = {kOverwriteUpdate | kOverwriteApplyToAll};
  ASSERT_EQ(Import({file}, "misc"), S_OK);
  PluginResult second = Result();
  EXPECT_EQ(second.processed, 10000u);
  EXPECT_EQ(second.updated, 10000u);
  EXPECT_EQ(second.created, 0u);
  EXPECT_EQ(site_->questions.size(), 1u);
  EXPECT_EQ(Disc(SampleDiscId(0, 1234), "Category"), "misc");
}

}  // namespace
}  // namespace tuneport::testing
