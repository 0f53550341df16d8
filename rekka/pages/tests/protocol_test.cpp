// The "rekka:" handler through the component path: registered, made by
// class id, driven with a sink from one or many threads.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/com/task_memory.h"
#include "platform/debug/debug_output.h"
#include "platform/registry/registry.h"
#include "platform/storage/compound_file.h"
#include "rekka/pages/tests/page_fixture.h"

namespace rekka::pages::testing {
namespace {

// A report must equal this exact set, so one call has to be the first report, the last report and
// the one saying that all data is there. A page delivered in pieces would fail the comparison.
constexpr DWORD kComplete =
    BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The parts counted here cannot overlap themselves.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Times count 75 to the second, so Time1 is 13500 / 75 = 180 s, shown as 3:00. A time of -1 shows
// as a data track. Track3 has no time, which lets a test append its own Time3.
Fields Album(const std::string& artist, const std::string& title) {
  return {{"Artist", artist},
          {"Title", title},
          {"TrackCount", 3},
          {"Track1", "Opening"},
          {"Time1", 13500},
          {"Track2", "Middle"},
          {"Time2", -1},
          {"Track3", "Closing"},
          {"Category", "rock"},
          {"Label", "Vinyl Works"},
          {"Number", "VW-7"},
          {"ReleaseDate", "1979"},
          {"UserComment", "first\nsecond"}};
}

// A disc or track page is complete when Start returns, so the sink can be examined without
// waiting. List pages differ: their result has to be waited for.
TEST_F(PageTest, DiscAndTrackPagesAreDeliveredAtOnce) {
  std::string cat = PathOf("default.rkc");
  MakeCatalogue(cat, {{0x7a0b2c09, Album("Ann Band", "Summer Songs")}});

  Ref<IInternetProtocol> handler = NewHandler();
  // The test holds a reference of its own and gives it back with Release, so the reports stay
  // readable whatever the handler does with the sink.
  TestSink* sink = new TestSink;
  std::string address = "rekka:" + cat + "?disc=7a0b2c09";
  ASSERT_EQ(handler->Start(W(address).c_str(), sink, nullptr, 0, 0), S_OK);
  // Reported before Start returned, on this thread.
  ASSERT_EQ(sink->results(), std::vector<HRESULT>{S_OK});
  ASSERT_EQ(sink->data_reports().size(), 1u);
  TestSink::Data data = sink->data_reports()[0];
  EXPECT_EQ(data.flags, kComplete);
  EXPECT_EQ(data.progress, data.progress_max);

  std::string html;
  // Smaller than the page on purpose, so that it takes several reads and the handler has to keep
  // its position between them. Only `got` bytes are appended, because the last piece may be short.
  char buffer[100];
  uint32_t got = 0;
  while (handler->Read(buffer, sizeof buffer, &got) == S_OK) html.append(buffer, got);
  // Also shows that no bytes came along with the S_FALSE that ended the loop, since the loop would
  // have dropped them.
  EXPECT_EQ(html.size(), data.progress);
  EXPECT_EQ(handler->Read(buffer, sizeof buffer, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  // The page is already read to its end here, so E_INVALIDARG instead of S_FALSE means that the
  // arguments are checked first.
  EXPECT_EQ(handler->Read(nullptr, sizeof buffer, &got), E_INVALIDARG);
  EXPECT_EQ(handler->Read(buffer, sizeof buffer, nullptr), E_INVALIDARG);
  // A handler serves one address: once started, it refuses a second Start, even for the same page.
  EXPECT_EQ(handler->Start(W(address).c_str(), sink, nullptr, 0, 0), E_UNEXPECTED);
  sink->Release();

  // Some parts are made from the record and not copied: the line break in UserComment becomes
  // <BR>, and Label and Number are joined by a space. No field of Album holds "Studio, Stereo";
  // the page supplies it.
  for (const char* part :
       {"Summer Songs", "Ann Band", "rock", "Vinyl Works VW-7", "1979", "first<BR>second<BR>",
        ">Opening<", ">3:00<", "data track", "Studio, Stereo"}) {
    EXPECT_TRUE(Has(html, part)) << part;
  }
  // Track numbers in addresses start at 0, so track=2 is the third and last track. The closing
  // quote in the text keeps track=20 from matching.
  EXPECT_TRUE(Has(html, "?disc=7a0b2c09&amp;track=2\""));

  // track=0 is shown to the reader as "Track 1". The record has no Lyric1, hence the text about
  // missing lyrics.
  LoadedPage track = Load("rekka:" + cat + "?disc=7a0b2c09&track=0");
  EXPECT_EQ(track.start, S_OK);
  EXPECT_EQ(track.result, S_OK);
  EXPECT_TRUE(Has(track.html, "<h1>Opening</h1>"));
  EXPECT_TRUE(Has(track.html, "Track 1 of <a href=\"rekka:" + cat +
                                  "?disc=7a0b2c09\"><i>Summer Songs</i></a> by Ann Band"));
  EXPECT_TRUE(Has(track.html, "Lyrics not available"));
}

TEST_F(PageTest, QueryInfoAnswers) {
  Ref<IInternetProtocol> handler = NewHandler();
  Ref<IInternetProtocolInfo> info;
  ASSERT_EQ(handler.As(IID_IInternetProtocolInfo, &info), S_OK);
  Ref<IInternetProtocolRoot> root;
  // Asked through the second interface, the object must still give the protocol interface, as
  // COM's identity rules demand.
  EXPECT_EQ(info.As(IID_IInternetProtocolRoot, &root), S_OK);
  struct Case {
    DWORD option;
    DWORD size;
    HRESULT result;
    // The first DWORD of the buffer after the call; 77 means that the call left it alone.
    DWORD answer;
  } cases[] = {{QUERY_USES_NETWORK, 4, S_OK, 1},
               {QUERY_CAN_NAVIGATE, 8, S_OK, 1},
               {QUERY_IS_INSTALLEDENTRY, 4, S_OK, 0},
               {QUERY_USES_NETWORK, 2, S_FALSE, 77},
               {QUERY_IS_CACHED, 4, INET_E_QUERYOPTION_UNKNOWN, 77}};
  for (const Case& c : cases) {
    // Filled with 77 so that an untouched buffer can be told from an answer of 0 or 1. A size of 2
    // cannot hold a DWORD and gives S_FALSE with nothing written; a size of 8 still gets 4 bytes.
    DWORD buffer[2] = {77, 77};
    DWORD written = 0;
    EXPECT_EQ(info->QueryInfo(u"rekka:x", c.option, 0, buffer, c.size, &written, 0), c.result)
        << c.option;
    EXPECT_EQ(buffer[0], c.answer) << c.option;
    if (c.result == S_OK) {
      EXPECT_EQ(written, 4u);
    }
  }
  DWORD buffer = 0;
  EXPECT_EQ(info->QueryInfo(u"rekka:x", QUERY_CAN_NAVIGATE, 0, &buffer, 4, nullptr, 0),
            E_INVALIDARG);
  EXPECT_EQ(info->ParseUrl(u"rekka:x", 0, 0, nullptr, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(handler->Seek(0, 0, nullptr), E_NOTIMPL);
  // Abort succeeds even though this handler was never started.
  EXPECT_EQ(handler->Abort(E_ABORT, 0), S_OK);
  Ref<ICatalogue> not_a_catalogue;
  EXPECT_EQ(handler.As(IID_ICatalogue, &not_a_catalogue), E_NOINTERFACE);
}

TEST_F(PageTest, AddressesWithoutAPage) {
  std::string cat = PathOf("c.rkc");
  MakeCatalogue(cat, {{0x7a0b2c09, Album("A", "B")}});
  struct Case {
    std::string address;
    // Start tells two failures apart: INET_E_INVALID_URL for an address that does not parse, such
    // as a lower-case letter page or a capital in the scheme, and INET_E_DATA_NOT_AVAILABLE for a
    // proper address whose disc or catalogue is not there.
    HRESULT start;
  } cases[] = {
      {"rekka:" + cat + "?disc=7a0b2c0a", INET_E_DATA_NOT_AVAILABLE},
      {"rekka:" + cat + "?disc=0", INET_E_DATA_NOT_AVAILABLE},
      {"rekka:" + cat + "?disc=ffffffff&track=1", INET_E_DATA_NOT_AVAILABLE},
      {"rekka:" + PathOf("none.rkc") + "?disc=7a0b2c09", INET_E_DATA_NOT_AVAILABLE},
      {"rekka:" + cat + "?alpha=m", INET_E_INVALID_URL},
      {"Rekka:" + cat, INET_E_INVALID_URL},
      {"rekka:", INET_E_INVALID_URL},
      {"file:" + cat, INET_E_INVALID_URL},
  };
  for (const Case& c : cases) {
    Ref<IInternetProtocol> handler = NewHandler();
    TestSink* sink = new TestSink;
    EXPECT_EQ(handler->Start(W(c.address).c_str(), sink, nullptr, 0, 0), c.start) << c.address;
    // When Start itself fails, its return value is the only report; the sink hears nothing.
    EXPECT_TRUE(sink->results().empty()) << c.address;
    EXPECT_TRUE(sink->data_reports().empty()) << c.address;
    char buffer[16];
    uint32_t got = 9;
    HRESULT read = handler->Read(buffer, sizeof buffer, &got);
    // After an address that did not parse, the handler counts as not started, so Read is
    // unexpected. After a missing disc it counts as started with an empty page, so Read is at its
    // end at once.
    EXPECT_EQ(read, c.start == INET_E_INVALID_URL ? E_UNEXPECTED : S_FALSE) << c.address;
    sink->Release();
  }
  Ref<IInternetProtocol> handler = NewHandler();
  EXPECT_EQ(handler->Start(nullptr, nullptr, nullptr, 0, 0), INET_E_INVALID_URL);

  // List pages answer through the sink.
  for (const std::string& address :
       {"rekka:" + PathOf("none.rkc"), "rekka:" + PathOf("none.rkc") + "?alpha=A"}) {
    // For a list page Start returns S_OK before the catalogue is known to be readable. The missing
    // file therefore shows up in the sink's result, where a disc page would have failed in Start.
    LoadedPage page = Load(address);
    EXPECT_EQ(page.start, S_OK) << address;
    EXPECT_EQ(page.result, INET_E_DATA_NOT_AVAILABLE) << address;
    EXPECT_TRUE(page.data_reports.empty());
    EXPECT_TRUE(page.html.empty());
  }
}

TEST_F(PageTest, EscapedPathOpensItsFolder) {
  std::filesystem::create_directory(PathOf("My Music"));
  std::string cat = PathOf("My Music/default.rkc");
  MakeCatalogue(cat, {{0x7a0b2c09, Album("A", "In a folder")}});
  // The folder on disk has a space in its name, so the catalogue is found only if %20 is decoded
  // before the file is opened.
  std::string address = "rekka:" + dir_ + "/My%20Music/default.rkc?disc=7a0b2c09";
  LoadedPage page = Load(address);
  EXPECT_EQ(page.start, S_OK);
  EXPECT_TRUE(Has(page.html, "In a folder"));
  // The page links back with the folder's name escaped the same way.
  EXPECT_TRUE(Has(page.html, "href=\"rekka:" + dir_ + "/My%20Music/default.rkc?\""));
}

TEST_F(PageTest, TrackPageLinksBackToItsDiscWhichShowsItsPlayingTime) {
  std::string cat = PathOf("c.rkc");
  Fields fields = Album("Ann", "Songs");
  // 4500 units make a minute and 75 a second: 18000 + 2250 = 20250, or 270 s, shown as 4:30.
  fields.push_back({"Time3", 4500 * 4 + 75 * 30});
  MakeCatalogue(cat, {{0x7a0b2c09, fields}});
  const std::string disc_address = "rekka:" + cat + "?disc=7a0b2c09";
  std::vector<std::string> links = Lines(Check(Load(disc_address + "&track=2").html), "href");
  EXPECT_NE(std::find(links.begin(), links.end(), disc_address), links.end());
  // Under the tracks' times (3:00, data track, 4:30) their sum.
  std::string text = Lines(Check(Load(disc_address).html), "text").at(0);
  EXPECT_TRUE(Has(text, "3:00")) << text;
  EXPECT_TRUE(Has(text, "4:30")) << text;
  // 13500 + 20250 = 33750, or 450 s, shown as 7:30. The data track's -1 must be left out of the
  // sum, since it is a marker and not a length.
  EXPECT_TRUE(Has(text, "7:30")) << text;
}

TEST_F(PageTest, LetterPagesFileArtistsByFirstLetter) {
  std::string cat = PathOf("c.rkc");
  // The ids run against the expected order: Gold comes before Arrival, and the untitled disc
  // before Alpha. A page that merely kept the order of the ids would fail below.
  MakeCatalogue(cat, {{0x10000001, {{"Artist", "abba"}, {"Title", "Gold"}}},
                      {0x10000002, {{"Artist", "ABBA"}, {"Title", "Arrival"}}},
                      {0x20000001, {{"Artist", "3 Doors Down"}, {"Title", "Away"}}},
                      {0x30000001, {{"Artist", "\xc3\x89lan"}, {"Title", "Fr"}}},
                      {0x40000001, {{"Artist", "Zed"}}},
                      {0x40000002, {{"Artist", "Zed"}, {"Title", "Alpha"}}}});
  LoadedPage index = Load("rekka:" + cat + "?");
  ASSERT_EQ(index.result, S_OK);
  EXPECT_TRUE(Has(index.html, "<b>6</b> discs"));
  EXPECT_TRUE(Has(index.html, "title=\"2 discs\"><b>A</b>"));
  EXPECT_TRUE(Has(index.html, "title=\"1 disc\"><b>0-9</b>"));
  EXPECT_TRUE(Has(index.html, "title=\"1 disc\"><b>other</b>"));
  EXPECT_TRUE(Has(index.html, "title=\"2 discs\"><b>Z</b>"));
  EXPECT_TRUE(Has(index.html, "<font color=\"#b4bcc6\"><b>B</b>"));  // no disc under B
  ASSERT_EQ(index.data_reports.size(), 1u);
  EXPECT_EQ(index.data_reports[0].flags, kComplete);
  EXPECT_EQ(index.data_reports[0].progress, index.html.size());

  LoadedPage a = Load("rekka:" + cat + "?alpha=A");
  EXPECT_EQ(CountOf(a.html, "?disc="), 2u);
  EXPECT_LT(a.html.find("Arrival"), a.html.find("Gold"));
  LoadedPage z = Load("rekka:" + cat + "?alpha=Z");
  // The disc without a title sorts under the text shown in its place, "Unknown CD", so it follows
  // Alpha. An empty title would have come first.
  EXPECT_LT(z.html.find("Alpha"), z.html.find("Unknown CD"));
  LoadedPage digits = Load("rekka:" + cat + "?alpha=digits");
  EXPECT_TRUE(Has(digits.html, "3 Doors Down"));
  EXPECT_EQ(CountOf(digits.html, "?disc="), 1u);
  // The words for the two special pages may be in capitals, unlike single letters, which must be
  // capitals. The accented first letter is filed here and not under E.
  LoadedPage other = Load("rekka:" + cat + "?alpha=OTHER");
  EXPECT_TRUE(Has(other.html, "\xc3\x89lan"));
  EXPECT_EQ(CountOf(other.html, "?disc="), 1u);
}

TEST_F(PageTest, ListPagesFromManyThreadsShareOneCachedList) {
  std::string cat = PathOf("c.rkc");
  std::vector<std::pair<uint32_t, Fields>> discs;
  for (uint32_t i = 0; i < 300; ++i) {
    std::string artist =
        std::string(1, static_cast<char>('A' + i % 26)) + "rtist " + std::to_string(i);
    // The multiplier steps through the top 12 bits, which choose the bucket, so the discs spread
    // over 40 buckets with 7 or 8 in each. Adding i keeps the ids distinct.
    discs.push_back({0x00100000u * (i % 40 + 1) + i, {{"Artist", artist}, {"Title", "T"}}});
  }
  MakeCatalogue(cat, discs);
  vantrel::debug::ScopedCapture capture;
  std::vector<std::thread> threads;
  // The threads only count their good pages; the total is checked once all have been joined.
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        std::string letter(1, static_cast<char>('A' + (t + i) % 26));
        // Each thread asks for the index first, so eight requests can meet while no list is cached
        // yet. The letters asked for afterwards run from B to J.
        LoadedPage page = Load("rekka:" + cat + (i == 0 ? "?" : "?alpha=" + letter));
        bool expect_list = i != 0;
        size_t listed = CountOf(page.html, "?disc=");
        // 300 = 11 * 26 + 14, so the first 14 letters, A to N, have 12 artists each and the others
        // 11.
        size_t want = letter[0] - 'A' < 300 % 26 ? 12 : 11;
        if (page.result == S_OK && (!expect_list || listed == want) &&
            (expect_list || Has(page.html, "<b>300</b> discs"))) {
          ++good;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 24);
  std::string log = capture.Text();
  // 24 pages make one build and 23 uses of the cache. Requests that arrive during the build must
  // wait for its list; building their own would raise this count.
  EXPECT_EQ(CountOf(log, "(Complete CD list built)"), 1u) << log;
  EXPECT_EQ(CountOf(log, "(Taken from cache)"), 23u);

  // A change to the catalogue makes the next page read it again.
  {
    Ref<ICatalogue> db;
    ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db.PutVoid()),
              S_OK);
    ASSERT_EQ(db->Open(W(cat).c_str(), 0), S_OK);
    // This id lies in a bucket that none of the 300 discs uses. The block then releases the
    // database before the next page is asked for.
    SaveDisc(db.Get(), 0x0FF00001, {{"Artist", "Newcomer"}});
  }
  vantrel::debug::ScopedCapture again;
  LoadedPage page = Load("rekka:" + cat + "?alpha=N");
  // A list kept from before the save would not have this artist, so finding it shows that the
  // cache noticed the change.
  EXPECT_TRUE(Has(page.html, "Newcomer"));
  EXPECT_TRUE(Has(again.Text(), "(Complete CD list built)"));
  EXPECT_TRUE(Has(again.Text(), "(Complete CD sorted)"));
  EXPECT_TRUE(Has(again.Text(), "(Substitute complete)"));
}

TEST_F(PageTest, ReleasedHandlerStillFinishesItsListPage) {
  std::string cat = PathOf("c.rkc");
  MakeCatalogue(cat, {{0x10000001, {{"Artist", "A"}}}});
  TestSink* sink = new TestSink;
  {
    Ref<IInternetProtocol> handler = NewHandler();
    ASSERT_EQ(handler->Start(W("rekka:" + cat).c_str(), sink, nullptr, 0, 0), S_OK);
    // The live handler keeps the library loaded. It is released at the end of this block, possibly
    // while its page is still being made, and the result must reach the sink all the same.
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
  }
  // The test's own reference keeps the sink alive for this wait, so Release has to come after it.
  EXPECT_EQ(sink->WaitForResult(), S_OK);
  sink->Release();
}

TEST_F(PageTest, PagesAreWellFormedAndMarkupStaysText) {
  // A folder name and record texts that try to break out of the page.
  std::string folder = PathOf("we\"ird & <dir> #1 50%");
  // Each odd character is a trap of its own: the quote could end an attribute, <dir> could become
  // a tag, and #, % and the space could change the address if not escaped.
  std::filesystem::create_directory(folder);
  std::string cat = folder + "/c.rkc";
  const std::string evil = "<script>alert(1)</script>";
  // The artist begins with "<", which files the disc under "other".
  Fields fields = Album(evil + "Band", "Title " + evil);
  for (const char* name : {"Label", "Category", "ReleaseDate", "Track1", "Artist2", "Lyric1",
                           "UserComment1", "Studio1"}) {
    fields.push_back({name, name + evil});
  }
  MakeCatalogue(cat, {{0x7a0b2c09, fields}, {0x3c000001, {{"Artist", "<i>Second"}}}});
  std::vector<std::string> addresses = {"rekka:" + cat};
  std::vector<std::string> visited;
  // Follow every "rekka:" link from the index, two levels deep.
  for (size_t i = 0; i < addresses.size() && i < 60; ++i) {
    // This reference may dangle once links are appended at the end of the loop body, so `address`
    // must not be used after that.
    const std::string& address = addresses[i];
    if (std::find(visited.begin(), visited.end(), address) != visited.end()) continue;
    visited.push_back(address);
    LoadedPage page = Load(address);
    ASSERT_EQ(page.result, S_OK) << address;
    std::string report = Check(page.html);
    EXPECT_EQ(Lines(report, "error"), std::vector<std::string>{}) << address;
    for (const std::string& tag : Lines(report, "tag")) {
      // "script" would come from a record's text and "dir" from the folder's name; either one as a
      // tag means that a text was written without escaping.
      EXPECT_NE(tag, "script") << address;
      EXPECT_NE(tag, "dir") << address;
    }
    std::string text = Lines(report, "text").at(0);
    if (Has(address, "disc=7a0b2c09")) {
      // Dropping the markup would also pass the tag check, so the text must still be there in full
      // for the reader.
      EXPECT_TRUE(Has(text, evil)) << address;
    } else if (Has(address, "disc=3c000001")) {
      EXPECT_TRUE(Has(text, "<i>Second")) << address;
    }
    for (const std::string& href : Lines(report, "href")) {
      // Only links into the catalogue are followed; the test at position 0 means "begins with".
      if (href.rfind("rekka:", 0) == 0) addresses.push_back(href);
    }
  }
  // The index, "other" (both artists begin with "<"), two discs, three tracks.
  EXPECT_GE(visited.size(), 7u);
}

TEST_F(PageTest, CoverFileIsPrivateAndGoesWithTheLibrary) {
  std::string cat = PathOf("c.rkc");
  MakeCatalogue(cat, {});
  {
    Ref<ICatalogue> db;
    ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db.PutVoid()),
              S_OK);
    ASSERT_EQ(db->Open(W(cat).c_str(), 0), S_OK);
    // The length is given because the cover contains a zero byte, which would otherwise end the
    // string: 2 + 4 + 1 + 1 = 8 bytes.
    SaveDisc(db.Get(), 0x7a0b2c09, Album("A", "With cover"), std::string("\xff\xd8jpeg\0x", 8));
    SaveDisc(db.Get(), 0x7a0b2c0a, Album("A", "Without"));
  }
  LoadedPage with = Load("rekka:" + cat + "?disc=7a0b2c09");
  LoadedPage without = Load("rekka:" + cat + "?disc=7a0b2c0a");
  EXPECT_EQ(Lines(Check(without.html), "img"), std::vector<std::string>{});
  std::vector<std::string> images = Lines(Check(with.html), "img");
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].rfind("file:/", 0), 0u) << images[0];
  // Cuts off "file:" but keeps the slash, so that an absolute path is left.
  std::string file = images[0].substr(5);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  // Readable and writable by the owner alone, with no rights for group or others, whatever the
  // umask of the process.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), std::string("\xff\xd8jpeg\0x", 8));
  in.close();

  // No object may be alive here, or the library would stay loaded and keep its file. That is why
  // the database above lives in a block of its own.
  EXPECT_EQ(CanUnloadNow(), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "cover file left behind: " << file;
}

TEST_F(PageTest, TemplateFolderFromTheRegistry) {
  std::string cat = PathOf("c.rkc");
  MakeCatalogue(cat, {{0x7a0b2c09, Album("Ann", "Songs")}});
  std::string templates = PathOf("templates");
  std::filesystem::create_directory(templates);
  // The last placeholder lacks its closing percent sign. The page ends before it, so the expected
  // text stops after "and then ".
  std::ofstream(templates + "/disc.tem") << "<p>%TITLE% by %ARTIST% and then %ARTIST";
  ASSERT_EQ(
      vantrel::registry::SetString(vantrel::registry::Hive::LocalMachine,
                                   "SOFTWARE\\Vantrel\\Rekka\\Template", "TemplateDir", templates),
      S_OK);
  LoadedPage disc = Load("rekka:" + cat + "?disc=7a0b2c09");
  EXPECT_EQ(disc.html, "<p>Songs by Ann and then ");
  // A missing template still gives a page: the error text.
  LoadedPage track = Load("rekka:" + cat + "?disc=7a0b2c09&track=0");
  // A missing template is not a failure of the request: the result is S_OK and the page itself
  // names the file that could not be read.
  EXPECT_EQ(track.result, S_OK);
  EXPECT_TRUE(Has(track.html,
                  "There was an error accessing template file<BR>" + templates + "/track.tem<BR>"));
  LoadedPage index = Load("rekka:" + cat);
  EXPECT_EQ(index.result, S_OK);
  EXPECT_TRUE(Has(index.html, "<TITLE>Error</TITLE>"));
  EXPECT_TRUE(Has(index.html, templates + "/allist.tem"));
}

TEST_F(PageTest, DamagedCatalogue) {
  std::string cat = PathOf("c.rkc");
  // The first two ids share the top 12 bits 7A0 and so one bucket; the third lies in another,
  // which stays whole.
  MakeCatalogue(cat, {{0x7a000001, {{"Artist", "Lost"}}},
                      {0x7a000002, {{"Artist", "Lost too"}}},
                      {0x10000001, {{"Artist", "Kept"}}}});
  {
    vantrel::storage::StoragePtr root, cd_data;
    ASSERT_EQ(vantrel::storage::OpenCompoundFile(cat, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"cd_data", &cd_data), S_OK);
    vantrel::storage::StreamPtr bucket;
    ASSERT_EQ(cd_data->OpenStream(u"7A0-", &bucket), S_OK);
    // Overwrites only the first four bytes; the rest of the bucket stays as it was.
    ASSERT_EQ(bucket->Write("BAD!", 4, nullptr), S_OK);
    ASSERT_EQ(root->Commit(), S_OK);
  }
  LoadedPage index = Load("rekka:" + cat);
  EXPECT_EQ(index.result, S_OK);
  // The list leaves out both discs of the damaged bucket and still shows the third, so one bad
  // bucket does not cost the whole index.
  EXPECT_TRUE(Has(index.html, "<b>1</b> disc."));
  LoadedPage k = Load("rekka:" + cat + "?alpha=K");
  EXPECT_TRUE(Has(k.html, "Kept"));
  // Asked for directly, a disc in the damaged bucket is an error, not an empty page.
  EXPECT_EQ(Load("rekka:" + cat + "?disc=7a000001").start, INET_E_DATA_NOT_AVAILABLE);

  std::string not_catalogue = PathOf("not.rkc");
  std::ofstream(not_catalogue) << "plain text, not a compound file";
  EXPECT_EQ(Load("rekka:" + not_catalogue).result, INET_E_DATA_NOT_AVAILABLE);
  EXPECT_EQ(Load("rekka:" + not_catalogue + "?disc=1").start, INET_E_DATA_NOT_AVAILABLE);
}

// The bytes of bucket 7A0- of a closed catalogue, read or replaced.
std::string BucketBytes(const std::string& cat, const std::string* replace = nullptr) {
  vantrel::storage::StoragePtr root, cd_data;
  vantrel::storage::StreamPtr bucket;
  if (FAILED(vantrel::storage::OpenCompoundFile(cat, &root)) ||
      FAILED(root->OpenStorage(u"cd_data", &cd_data)) ||
      FAILED(cd_data->OpenStream(u"7A0-", &bucket))) {
    return {};
  }
  // At most 4096 bytes are read, which is ample for the single small disc of the test that uses
  // this. The result is cut to what was there.
  std::string bytes(4096, '\0');
  uint32_t got = 0;
  bucket->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
  bytes.resize(got);
  if (replace) {
    // The read above moved the position, so without this the new bytes would land behind the old
    // ones.
    bucket->Seek(0, vantrel::storage::SeekOrigin::Set, nullptr);
    // Writing does not shorten the stream, so a replacement shorter than the old content would
    // leave the old tail in place.
    bucket->Write(replace->data(), static_cast<uint32_t>(replace->size()), nullptr);
    root->Commit();
  }
  return bytes;
}

// A catalogue of an older program holds its texts in an 8-bit code page:
// they read as Windows-1252 on pages and through GetField, and a record
// saved again stores them as UTF-8.
TEST_F(PageTest, EightBitTextsReadAsWindows1252AndAreSavedAsUtf8) {
  std::string cat = PathOf("old.rkc");
  // Each # holds the place of one 8-bit character, since these could not be passed in as UTF-8.
  // There are five, one in the artist and four in the title.
  MakeCatalogue(cat, {{0x7a0b2c09, {{"Artist", "Bj#rk"}, {"Title", "#Caf## #5"}, {"Track1", "x"}}}});
  std::string bytes = BucketBytes(cat);
  const char eight_bit[] = {'\xF6', '\x93', '\xE9', '\x94', '\x80'};
  size_t at = 0;
  // Fills the places in the order in which they are stored, artist before title. One byte replaces
  // one byte, so the bucket keeps its layout and any lengths in it stay right.
  for (char c : eight_bit) bytes[at = bytes.find('#', at)] = c;
  BucketBytes(cat, &bytes);
  const std::string artist = "Bj\xC3\xB6rk";
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x9C
  // would swallow the "Caf" after it, and \xAC the 5.
  const std::string title = "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC" "5";

  LoadedPage disc = Load("rekka:" + cat + "?disc=7a0b2c09");
  EXPECT_TRUE(Has(disc.html, artist)) << disc.html;
  EXPECT_TRUE(Has(disc.html, title));
  LoadedPage letter = Load("rekka:" + cat + "?alpha=B");
  EXPECT_TRUE(Has(letter.html, artist));
  EXPECT_TRUE(Has(letter.html, title));

  Ref<ICatalogue> db;
  ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                             db.PutVoid()),
            S_OK);
  ASSERT_EQ(db->Open(W(cat).c_str(), 0), S_OK);
  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x7a0b2c09, 0, r.Put()), S_OK);
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(r->GetField(u"Title", &v), S_OK);
  EXPECT_TRUE(vantrel::com::BstrView(v.bstrVal) == W(title));
  // Frees the string before `v` is assigned again below.
  VariantClear(&v);
  const OLECHAR* names[] = {u"Artist"};
  uint32_t count = 0;
  VARIANT* values = nullptr;
  ASSERT_EQ(db->GetLookup(kRecordKindDisc, 0, 1, names, &count, &values, nullptr), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_TRUE(vantrel::com::BstrView(values[0].bstrVal) == W(artist));
  // The caller owns the result: first each value is cleared, then the array that held them is
  // freed.
  VariantClear(&values[0]);
  CoTaskMemFree(values);
  // Converting texts on reading must not mark the record as changed, or merely looking at an old
  // catalogue would rewrite it.
  EXPECT_EQ(r->Save(), S_FALSE) << "reading alone changes nothing";
  v = vantrel::com::MakeUtf8Variant("y");
  // Only Track1 is changed, yet Artist and Title must come out as UTF-8 below, because saving
  // writes the whole record anew.
  EXPECT_EQ(r->PutField(u"Track1", &v), S_OK);
  VariantClear(&v);
  ASSERT_EQ(r->Save(), S_OK);
  // The catalogue has to be closed before BucketBytes opens the same file.
  db->Close();
  bytes = BucketBytes(cat);
  EXPECT_TRUE(Has(bytes, artist));
  EXPECT_TRUE(Has(bytes, title));
}

TEST_F(PageTest, RekkatoolWritesThePage) {
  std::string cat = PathOf("c.rkc");
  MakeCatalogue(cat, {{0x7a0b2c09, Album("Ann", "Tool Songs")}});
  auto disc =
      vantrel::testing::RunProcess({REKKATOOL_PATH, "page", "rekka:" + cat + "?disc=7a0b2c09"});
  EXPECT_EQ(disc.exit_code, 0);
  // The tool must write exactly the bytes the handler delivers, with nothing added before or after
  // the page.
  EXPECT_EQ(disc.output, Load("rekka:" + cat + "?disc=7a0b2c09").html);
  auto index = vantrel::testing::RunProcess({REKKATOOL_PATH, "page", "rekka:" + cat});
  EXPECT_EQ(index.exit_code, 0);
  EXPECT_TRUE(Has(index.output, "<b>1</b> disc."));
  auto bad = vantrel::testing::RunProcess({REKKATOOL_PATH, "page", "rekka:" + cat + "?alpha=q"});
  EXPECT_EQ(bad.exit_code, 1);
  // The code of INET_E_INVALID_URL, here for the lower-case letter.
  EXPECT_TRUE(Has(bad.output, "0x800C0002"));
  auto missing = vantrel::testing::RunProcess({REKKATOOL_PATH, "page", "rekka:" + cat + "?disc=1"});
  EXPECT_EQ(missing.exit_code, 1);
  // The code of INET_E_DATA_NOT_AVAILABLE: the address is proper but no such disc is stored. The
  // exit code is 1 in both cases, so only the text tells them apart.
  EXPECT_TRUE(Has(missing.output, "0x800C0007"));
}

}  // namespace
}  // namespace rekka::pages::testing
