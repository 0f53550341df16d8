// Lookup tables through GetLookup: when they are rebuilt, how discs are
// grouped, and the results handed to the caller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/task_memory.h"
#include "platform/debug/debug_output.h"
#include <cstring>

#include "rekka/tests/catalogue_fixture.h"

namespace rekka::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// One name's result in plain form: "text:Rock=1,3", "int:5=2", "-=4".
struct Lookup {
  HRESULT hr = E_FAIL;
  std::vector<std::vector<std::string>> groups;  // per name
};

Lookup GetLookup(ICatalogue* db, const std::vector<const OLECHAR*>& names, bool with_keys = true) {
  Lookup out;
  uint32_t n = static_cast<uint32_t>(names.size());
  std::vector<uint32_t> counts(n);
  std::vector<VARIANT*> values(n);
  std::vector<uint32_t**> lists(n);
  out.hr = db->GetLookup(kRecordKindDisc, 0, n, names.data(), counts.data(), values.data(),
                         with_keys ? lists.data() : nullptr);
  if (FAILED(out.hr)) return out;
  for (uint32_t i = 0; i < n; ++i) {
    std::vector<std::string> groups;
    for (uint32_t g = 0; g < counts[i]; ++g) {
      const VARIANT& v = values[i][g];
      std::string s;
      if (v.vt == VT_BSTR) s = "text:" + vantrel::com::Utf8FromBstr(v.bstrVal);
      if (v.vt == VT_I4) s = "int:" + std::to_string(v.lVal);
      if (v.vt == VT_EMPTY) s = "-";
      if (with_keys) {
        s += "=";
        for (uint32_t* k = lists[i][g]; *k; ++k) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "%s%x", k == lists[i][g] ? "" : ",", *k);
          s += hex;
        }
        CoTaskMemFree(lists[i][g]);
      }
      VariantClear(&values[i][g]);
      groups.push_back(s);
    }
    CoTaskMemFree(values[i]);
    if (with_keys) CoTaskMemFree(lists[i]);
    out.groups.push_back(groups);
  }
  return out;
}

class LookupTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    db_ = NewCatalogue();
  }
  void Disc(uint32_t id, std::vector<std::pair<std::string, std::string>> fields) {
    ASSERT_EQ(SaveDisc(db_.Get(), id, fields), S_OK);
  }
  Ref<ICatalogue> db_;
};

TEST_F(LookupTest, GroupsByValueIgnoringCaseInTheOrderMet) {
  Disc(0x10000001, {{"Category", "rock"}, {"Label", "North"}});
  Disc(0x10000002, {{"Category", "Jazz"}, {"Label", ""}});
  Disc(0x20000001, {{"Category", "ROCK"}});
  Disc(0x30000001, {{"Category", "jazz"}, {"Label", "north"}});
  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db_->CreateRecord(kRecordKindDisc, 0x40000001, r.Put()), S_OK);
  ASSERT_EQ(PutInt(r.Get(), "Label", 7), S_OK);
  ASSERT_EQ(PutInt(r.Get(), "Category", 0), S_OK);
  ASSERT_EQ(r->Save(), S_OK);
  Lookup l = GetLookup(db_.Get(), {u"Category", u"Label", u"Nothing"});
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_THAT(l.groups[0], ElementsAre("text:rock=10000001,20000001",
                                       "text:Jazz=10000002,30000001", "-=40000001"));
  EXPECT_THAT(l.groups[1], ElementsAre("text:North=10000001,30000001",
                                       "-=10000002,20000001", "int:7=40000001"));
  EXPECT_THAT(l.groups[2], ElementsAre("-=10000001,10000002,20000001,30000001,40000001"));
  Lookup without_keys = GetLookup(db_.Get(), {u"Category"}, false);
  EXPECT_THAT(without_keys.groups[0], ElementsAre("text:rock", "text:Jazz", "-"));
}

TEST_F(LookupTest, BuildsOnceAndOnlyAfterDiscChanges) {
  Disc(0x10000001, {{"Artist", "A"}});
  std::string first, second, after_global, after_save;
  {
    vantrel::debug::ScopedCapture capture;
    ASSERT_EQ(GetLookup(db_.Get(), {u"Artist", u"Category"}).hr, S_OK);
    first = capture.Text();
  }
  {
    vantrel::debug::ScopedCapture capture;
    ASSERT_EQ(GetLookup(db_.Get(), {u"Artist"}).hr, S_OK);
    second = capture.Text();
  }
  Ref<ICatalogueRecord> global;
  ASSERT_EQ(db_->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()), S_OK);
  ASSERT_EQ(PutInt(global.Get(), "General\\SkipTime", 5), S_OK);
  ASSERT_EQ(global->Save(), S_OK);
  {
    vantrel::debug::ScopedCapture capture;
    ASSERT_EQ(GetLookup(db_.Get(), {u"Artist"}).hr, S_OK);
    after_global = capture.Text();
  }
  Disc(0x7F000001, {{"Artist", "B"}});
  {
    vantrel::debug::ScopedCapture capture;
    Lookup l = GetLookup(db_.Get(), {u"Category", u"Artist"});
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_THAT(l.groups[1], ElementsAre("text:A=10000001", "text:B=7f000001"));
    after_save = capture.Text();
  }
  EXPECT_THAT(first, HasSubstr("PROFILE: 0 ms.\n"));
  EXPECT_THAT(first, HasSubstr("Rekka: Index 'Artist' is obsolete, rebuild forced.\n"));
  EXPECT_THAT(first, HasSubstr("Rekka: Index 'Category' is obsolete, rebuild forced.\n"));
  EXPECT_THAT(first, HasSubstr(" ms (Lookup tables built)\n"));
  EXPECT_THAT(first, HasSubstr(" ms (Lookup tables loaded!)\n"));
  EXPECT_THAT(second, Not(HasSubstr("obsolete")));
  EXPECT_THAT(after_global, Not(HasSubstr("obsolete")));
  EXPECT_THAT(after_save, HasSubstr("Index 'Artist' is obsolete"));
  EXPECT_THAT(after_save, HasSubstr("Index 'Category' is obsolete"));
}

// An import stores many discs inside one lock: its unlock leaves the tables
// the browser and the list pages read current, deletes of the batch
// included, whether the batch goes through the journal or (large against
// the file) into a new file.
TEST_F(LookupTest, ABatchOfManyDiscsLeavesTheTablesCurrent) {
  struct Case {
    uint32_t discs;
    size_t notes;  // bytes of a field that makes the batch large
  };
  for (const Case c : {Case{40, 0}, Case{200, 2000}}) {
    SCOPED_TRACE(c.discs);
    db_ = NewCatalogue("batch" + std::to_string(c.discs) + ".rkc");
    Disc(0x7F000001, {{"Artist", "Gone"}});
    ASSERT_EQ(db_->Lock(), S_OK);
    for (uint32_t i = 0; i < c.discs; ++i) {
      Disc(0x10000000 + (i << 12),
           {{"Artist", i % 2 ? "Odd" : "even"}, {"Category", "rock"}, {"Notes", std::string(c.notes, 'n')}});
    }
    ASSERT_EQ(db_->DeleteRecord(kRecordKindDisc, 0x7F000001), S_OK);
    std::string unlocked;
    {
      vantrel::debug::ScopedCapture capture;
      ASSERT_EQ(db_->Unlock(), S_OK);
      unlocked = capture.Text();
    }
    EXPECT_THAT(unlocked, Not(HasSubstr("Could not")));
    vantrel::debug::ScopedCapture capture;
    Lookup l = GetLookup(db_.Get(), {u"Artist", u"Category", u"Label"}, false);
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_THAT(capture.Text(), Not(HasSubstr("obsolete")));
    EXPECT_THAT(l.groups[0], ElementsAre("text:even", "text:Odd"));
    EXPECT_THAT(l.groups[1], ElementsAre("text:rock"));
    EXPECT_THAT(l.groups[2], ElementsAre("-"));
    // So is the disc list the letter pages read: stamped with the time
    // stamp in "root", every disc of the batch, the deleted one gone.
    const std::string path = PathOf("batch" + std::to_string(c.discs) + ".rkc");
    const std::string list = StreamBytes(path, u"disc_list");
    ASSERT_GE(list.size(), 8u);
    EXPECT_EQ(list.substr(0, 4), StreamBytes(path, u"root").substr(8, 4));
    uint32_t count = 0;
    std::memcpy(&count, list.data() + 4, 4);
    EXPECT_EQ(count, c.discs);
    // The first disc: its id, then "even" and "Unknown CD", each after a
    // one-byte length.
    EXPECT_EQ(list.substr(8, 4 + 5 + 11), std::string("\x00\x00\x00\x10\x04" "even" "\x0a" "Unknown CD", 20));
    // The independent reader reads it the same way.
    const std::string peer = Peer("batch" + std::to_string(c.discs) + ".rkc");
    EXPECT_THAT(peer, HasSubstr("  disc 10000000 \"even\" \"Unknown CD\"\n  disc 10001000 \"Odd\" \"Unknown CD\"\n"));
    EXPECT_THAT(peer, Not(HasSubstr("disc_list cut short")));
  }
}

// A rebuild reads every record: it brings a stale disc list of the letter
// pages up to date as well, whichever field was asked for.
TEST_F(LookupTest, ARebuildAlsoMakesTheDiscListCurrent) {
  auto listed_discs = [this] {
    const std::string list = StreamBytes(PathOf("test.rkc"), u"disc_list");
    uint32_t count = 0;
    if (list.size() < 8 || list.substr(0, 4) != StreamBytes(PathOf("test.rkc"), u"root").substr(8, 4)) return -1;
    std::memcpy(&count, list.data() + 4, 4);
    return static_cast<int>(count);
  };
  Disc(0x10000001, {{"Artist", "Abba"}});
  Disc(0x20000001, {{"Artist", "Beck"}});
  EXPECT_EQ(listed_discs(), -1);
  ASSERT_EQ(GetLookup(db_.Get(), {u"Artist"}).hr, S_OK);
  EXPECT_EQ(listed_discs(), 2);
  Disc(0x30000001, {{"Category", "jazz"}});
  EXPECT_EQ(listed_discs(), -1);
  ASSERT_EQ(GetLookup(db_.Get(), {u"Category"}).hr, S_OK);
  EXPECT_EQ(listed_discs(), 3);
}

TEST_F(LookupTest, EmptyCatalogueAndArgumentErrors) {
  Lookup l = GetLookup(db_.Get(), {u"Artist", u"Label"});
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_TRUE(l.groups[0].empty());
  EXPECT_TRUE(l.groups[1].empty());

  const OLECHAR* names[] = {u"Artist", nullptr};
  uint32_t counts[2];
  VARIANT* values[2];
  uint32_t** lists[2];
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 2, names, counts, values, lists), E_INVALIDARG);
  names[1] = u"";
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 2, names, counts, values, lists), E_INVALIDARG);
  // The failed call left the catalogue unlocked: another object can open it.
  Ref<ICatalogue> other = OpenCatalogue();
  EXPECT_EQ(other->Lock(), S_OK);
  EXPECT_EQ(other->Unlock(), S_OK);
  EXPECT_EQ(db_->GetLookup(kRecordKindGlobal, 0, 1, names, counts, values, lists), E_INVALIDARG);
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 1, 1, names, counts, values, lists), E_INVALIDARG);
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 0, names, counts, values, lists), E_INVALIDARG);
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 1, nullptr, counts, values, lists), E_INVALIDARG);
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 1, names, nullptr, values, lists), E_INVALIDARG);
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 1, names, counts, nullptr, lists), E_INVALIDARG);
  // A name too long for a lookup stream gets the storage's error.
  std::u16string long_name(25, u'x');
  names[0] = long_name.c_str();
  EXPECT_EQ(db_->GetLookup(kRecordKindDisc, 0, 1, names, counts, values, lists), STG_E_INVALIDNAME);
}

TEST_F(LookupTest, ADamagedTableFailsAndATableCutShortIsRebuilt) {
  Disc(0x10000001, {{"Artist", "A"}});
  ASSERT_EQ(GetLookup(db_.Get(), {u"Artist"}).hr, S_OK);
  std::string table = StreamBytes(PathOf("test.rkc"), u"lookup_Artist");
  ASSERT_GT(table.size(), 12u);
  ReplaceStream(PathOf("test.rkc"), u"lookup_Artist", table.substr(0, table.size() - 2));
  EXPECT_EQ(GetLookup(db_.Get(), {u"Artist"}).hr, E_FAIL);
  // Only a table whose stamp went in is current: a table written up to its
  // last byte but without its stamp is rebuilt.
  std::string unstamped = table;
  unstamped[0] = static_cast<char>(~unstamped[0]);
  ReplaceStream(PathOf("test.rkc"), u"lookup_Artist", unstamped);
  Lookup l = GetLookup(db_.Get(), {u"Artist"});
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_THAT(l.groups[0], ElementsAre("text:A=10000001"));
  EXPECT_EQ(StreamBytes(PathOf("test.rkc"), u"lookup_Artist"), table);
}

}  // namespace
}  // namespace rekka::testing
