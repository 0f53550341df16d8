// Opening, creating and using catalogues through the document, with the
// messages a person sees when that fails.
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/com/bstr.h"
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

// Every field of a disc as stored (hash, kind, value), in order.
std::vector<std::string> StoredFields(ICatalogue* db, uint32_t disc) {
  std::vector<std::string> out;
  Ref<ICatalogueRecord> record;
  if (FAILED(db->OpenRecord(kRecordKindDisc, disc, 0, record.Put()))) return out;
  Ref<ICatalogueRecordFields> fields;
  EXPECT_EQ(record->QueryInterface(IID_ICatalogueRecordFields, fields.PutVoid()), S_OK);
  uint32_t count = 0;
  fields->GetFieldCount(&count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t hash = 0;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(fields->GetFieldAt(i, &hash, &v), S_OK);
    out.push_back(std::to_string(hash) + (v.vt == VT_I4 ? " i " + std::to_string(v.lVal)
                                                         : " t " + vantrel::com::Utf8FromBstr(v.bstrVal)));
    VariantClear(&v);
  }
  uint32_t hash = 0;
  VARIANT past;
  VariantInit(&past);
  EXPECT_EQ(fields->GetFieldAt(count, &hash, &past), E_INVALIDARG);
  return out;
}

TEST_F(BrowserDocTest, UndoPutsDeletedDiscsBackWholeLastFirst) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("undo.rkc", {{0x05000001, "Ann", "One", "rock", 3},
                                                            {0x05000002, "Bob", "Two", "jazz"}}),
                                false));
  {
    // Fields no part of the browser knows, an integer among them.
    Ref<ICatalogueRecord> r;
    ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, 0x05000001, 0, r.Put()), S_OK);
    PutText(r.Get(), "MyOwnNote", "signed copy, ünïcode");
    VARIANT n = vantrel::com::MakeInt32Variant(-7);
    r->PutField(u"Rating", &n);
    ASSERT_EQ(r->Save(), S_OK);
  }
  const auto first = StoredFields(doc_.database(), 0x05000001);
  const auto second = StoredFields(doc_.database(), 0x05000002);
  ASSERT_EQ(first.size(), 9u);  // Artist Title Category TrackCount Track1-3 MyOwnNote Rating
  EXPECT_FALSE(doc_.CanUndoDelete());

  QSignalSpy restored(&doc_, &CBrowserDoc::discRestored);
  ASSERT_TRUE(doc_.DeleteDisc(0x05000001));
  ASSERT_TRUE(doc_.DeleteDisc(0x05000002));
  EXPECT_TRUE(StoredFields(doc_.database(), 0x05000001).empty());
  EXPECT_TRUE(doc_.CanUndoDelete());
  ASSERT_TRUE(doc_.UndoDelete());
  EXPECT_EQ(StoredFields(doc_.database(), 0x05000002), second);
  EXPECT_TRUE(StoredFields(doc_.database(), 0x05000001).empty());
  ASSERT_TRUE(doc_.UndoDelete());
  EXPECT_EQ(StoredFields(doc_.database(), 0x05000001), first);
  ASSERT_EQ(restored.count(), 2);
  EXPECT_EQ(restored.at(1).at(0).toUInt(), 0x05000001u);
  EXPECT_FALSE(doc_.CanUndoDelete());
  EXPECT_FALSE(doc_.UndoDelete());
  // The lookup tables know them again.
  QStringList artists = doc_.FillFromLookup("Artist");
  artists.sort();
  EXPECT_EQ(artists, (QStringList{"Ann", "Bob"}));
  EXPECT_TRUE(messages_.empty());

  // A disc put under the same id meanwhile is never overwritten.
  ASSERT_TRUE(doc_.DeleteDisc(0x05000002));
  AddDiscs(doc_.database(), {{0x05000002, "Someone", "Else", "pop"}});
  EXPECT_FALSE(doc_.UndoDelete());
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "The disc cannot be put back: the catalogue holds a disc with the same id again."});
  artists = doc_.FillFromLookup("Artist");
  artists.sort();
  EXPECT_EQ(artists, (QStringList{"Ann", "Someone"}));

  // What was kept belongs to this catalogue only.
  ASSERT_TRUE(doc_.DeleteDisc(0x05000001));
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("other.rkc", {}), false));
  EXPECT_FALSE(doc_.CanUndoDelete());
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
