// Opening, creating and using catalogues through the document, with the
// messages a person sees when that fails.
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/tests/browser_fixture.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;
using vantrel::com::Ref;

class BrowserDocTest : public BrowserTest {
 protected:
  CBrowserDoc doc_;
};

TEST_F(BrowserDocTest, OpenAndCreateFailuresNameThePathAndLeaveNoCatalogue) {
  const std::string garbage = PathOf("notes.rkc");
  std::ofstream(garbage) << "this is not a catalogue\n";
  const std::string existing = MakeCatalogue("existing.rkc", {{0x01000001, "A", "B", "rock"}});
  const std::string missing = PathOf("missing.rkc");
  const std::string no_folder = PathOf("no/such/folder/new.rkc");
  struct Case {
    std::string path;
    bool create;
    std::string message;
  } const cases[] = {
      {garbage, false, "Error opening database: " + garbage},
      {missing, false, "Error opening database: " + missing},
      {existing, true, "Error creating database: " + existing},
      {no_folder, true, "Error creating database: " + no_folder},
  };
  for (const Case& c : cases) {
    messages_.clear();
    EXPECT_FALSE(doc_.OpenDocument(c.path, c.create)) << c.path;
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_FALSE(doc_.is_open());
  }
  // Nothing was written: the damaged file is as it was, the existing
  // catalogue still holds its disc.
  std::ifstream in(garbage);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "this is not a catalogue");
  ASSERT_TRUE(doc_.OpenDocument(existing, false));
  EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"A"});
}

TEST_F(BrowserDocTest, AFailedOpenKeepsTheCatalogueThatWasOpen) {
  const std::string shown = MakeCatalogue("shown.rkc", {{0x05000001, "Amy", "B", "rock"}});
  const std::string other = MakeCatalogue("other.rkc", {{0x05000002, "Bob", "C", "jazz"}});
  const std::string picture = PathOf("cover.jpg");
  const char jpeg[] = "\xff\xd8\xff\xe0\x00\x10JFIF\x00\xff\xd9";
  std::ofstream(picture, std::ios::binary).write(jpeg, sizeof jpeg - 1);
  ASSERT_TRUE(doc_.OpenDocument(shown, false));
  struct Case {
    std::string path;
    bool create;
  } const cases[] = {
      {picture, false}, {PathOf("missing.rkc"), false}, {other, true}, {shown, true}};
  for (const Case& c : cases) {
    messages_.clear();
    EXPECT_FALSE(doc_.OpenDocument(c.path, c.create)) << c.path;
    EXPECT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(doc_.is_open()) << c.path;
    EXPECT_EQ(doc_.path(), shown);
    EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"Amy"});
  }
  // The same file under another spelling is let go and opened again.
  messages_.clear();
  const std::string spelt = dir_ + "/./shown.rkc";
  EXPECT_TRUE(doc_.Holds(spelt));
  ASSERT_TRUE(doc_.OpenDocument(spelt, false));
  EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"Amy"});
  // Another catalogue replaces it, and the first is free again.
  ASSERT_TRUE(doc_.OpenDocument(other, false));
  EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"Bob"});
  Ref<ICatalogue> again = NewDatabase();
  const std::u16string wide = vantrel::text::Utf8ToUtf16(shown);
  EXPECT_EQ(again->Open(wide.c_str(), 0), S_OK);
  again->Close();
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BrowserDocTest, MissingServerSaysSoAndCreateMakesAFreshCatalogue) {
  CBrowserDoc broken([](Ref<ICatalogue>*) { return static_cast<HRESULT>(REGDB_E_CLASSNOTREG); },
                     nullptr);
  EXPECT_FALSE(broken.OpenDocument(PathOf("a.rkc"), false));
  EXPECT_EQ(messages_, std::vector<std::string>{"Error creating database manager object."});

  QSignalSpy opened(&doc_, &CBrowserDoc::catalogueOpened);
  ASSERT_TRUE(doc_.OpenDocument(PathOf("fresh.rkc"), true));
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(doc_.FileTitle(), "fresh");
  EXPECT_TRUE(doc_.FillFromLookup("Artist").isEmpty());
}

TEST_F(BrowserDocTest, LookupTextsDeleteAndSheetsFollowTheRecords) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("c.rkc", {{0x02000001, "Zed", "One", "rock"},
                                                       {0x02000002, "Amy", "Two", "jazz"}}),
                                false));
  QStringList categories = doc_.FillFromLookup("Category");
  categories.sort();
  EXPECT_EQ(categories, (QStringList{"jazz", "rock"}));

  std::vector<std::pair<uint32_t, int>> sheets;
  doc_.set_sheet_runner([&](ICatalogueRecord* r, uint32_t disc, int track) {
    uint32_t key = 0;
    r->GetKey(nullptr, &key);
    EXPECT_EQ(key, disc);
    sheets.push_back({disc, track});
  });
  doc_.ShowDiscProperties(0x02000001);
  doc_.ShowTrackProperties(0x02000002, 1);
  doc_.ShowDiscProperties(0x0badbad1);  // no such disc: nothing happens
  EXPECT_EQ(sheets, (std::vector<std::pair<uint32_t, int>>{{0x02000001, -1}, {0x02000002, 1}}));

  QSignalSpy deleted(&doc_, &CBrowserDoc::discDeleted);
  EXPECT_TRUE(doc_.DeleteDisc(0x02000001));
  ASSERT_EQ(deleted.count(), 1);
  EXPECT_EQ(deleted.at(0).at(0).toUInt(), 0x02000001u);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"Amy"});
}

TEST_F(BrowserDocTest, CatalogueDeletedOrReadOnlyWhileOpenFailsWithAMessage) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("gone.rkc", {{0x03000001, "A", "B", "rock"}}), false));
  std::filesystem::remove(doc_.path());
  QSignalSpy deleted(&doc_, &CBrowserDoc::discDeleted);
  EXPECT_FALSE(doc_.DeleteDisc(0x03000001));
  EXPECT_EQ(messages_, std::vector<std::string>{"Error deleting record."});
  EXPECT_EQ(deleted.count(), 0);
  EXPECT_TRUE(doc_.FillFromLookup("Artist").isEmpty());

  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  messages_.clear();
  const std::string locked = MakeCatalogue("ro.rkc", {{0x03000002, "A", "B", "rock"}});
  chmod(locked.c_str(), 0444);
  if (doc_.OpenDocument(locked, false)) {
    EXPECT_FALSE(doc_.DeleteDisc(0x03000002));
    EXPECT_EQ(messages_, std::vector<std::string>{"Error deleting record."});
  } else {
    EXPECT_EQ(messages_, std::vector<std::string>{"Error opening database: " + locked});
  }
}

// A program that holds the file without sharing the access mutex (a
// player run from another session): the browser waits for it rather than
// failing at once, then opens the catalogue as it was.
TEST_F(BrowserDocTest, CatalogueHeldByAnotherProgramOpensOnceItIsLetGo) {
  const std::string path = MakeCatalogue("held.rkc", {{0x04000001, "A", "B", "rock"}});
  // The file's own exclusive lock, taken through a descriptor of its own.
  int held = open(path.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(held);
  });
  EXPECT_TRUE(doc_.OpenDocument(path, false));
  release.join();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(doc_.FillFromLookup("Artist"), QStringList{"A"});
}

}  // namespace
}  // namespace rekkaapp
