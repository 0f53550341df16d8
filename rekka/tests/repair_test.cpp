// Damaged catalogues through ICatalogueRepair: the quick check tells a
// damaged catalogue from a sound one and from a file that is none; a
// read-only open shows what can be read and writes nothing; the repaired
// copy holds exactly that and is sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "include/catalogue_repair.h"
#include "platform/com/component.h"
#include "platform/com/task_memory.h"
#include "platform/com/tests/file_state.h"
#include "rekka/tests/catalogue_fixture.h"

namespace rekka::testing {
namespace {

constexpr int kDiscs = 3000;

using vantrel::testing::FileState;
using vantrel::testing::StateOf;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// Damages done to a copy of a sound catalogue.
void CutTo90Percent(std::string* bytes) { bytes->resize(bytes->size() * 9 / 10); }

// A directory sector of garbage, a quarter into the directory (which the
// compact layout keeps in one run): some bucket entries and the subtrees
// hanging from them become unreachable.
void GarbleDirectorySector(std::string* bytes) {
  const uint32_t first = U32At(*bytes, 48);
  const size_t at = (first + 1 + 16) * size_t{512};
  for (size_t i = 0; i < 512; ++i) (*bytes)[at + i] = static_cast<char>(0xA5 ^ (i * 7));
}

class RepairTest : public CatalogueTest {
 protected:
  // kDiscs discs over 256 buckets, saved in one access as an import saves
  // them (which writes the compact layout); their comments make the buckets
  // the bulk of the file, as in a real catalogue.
  std::string MakeSound(const std::string& name) {
    Ref<ICatalogue> db = NewCatalogue(name);
    EXPECT_EQ(db->Lock(), S_OK);
    for (int i = 0; i < kDiscs; ++i) {
      const uint32_t id = (static_cast<uint32_t>(i % 256) << 24) | static_cast<uint32_t>(i + 1);
      EXPECT_EQ(SaveDisc(db.Get(), id, {{"Artist", "Artist " + std::to_string(i % 97)},
                                        {"Title", "Title " + std::to_string(i)},
                                        {"Comments", std::string(300, 'c')}}),
                S_OK);
    }
    EXPECT_EQ(db->Unlock(), S_OK);
    db->Close();
    return PathOf(name);
  }

  static Ref<ICatalogueRepair> RepairOf(ICatalogue* db) {
    Ref<ICatalogueRepair> r;
    EXPECT_EQ(db->QueryInterface(IID_ICatalogueRepair, r.PutVoid()), S_OK);
    return r;
  }

  static CatalogueCheckReport Check(ICatalogueRepair* r, const std::string& path, uint32_t depth, HRESULT* hr) {
    CatalogueCheckReport report{};
    *hr = r->CheckFile(W(path).c_str(), depth, &report);
    return report;
  }

  static uint32_t KeyCount(ICatalogue* db, std::vector<uint32_t>* keys) {
    uint32_t total = 0, none = 0;
    EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 0, &none, &total), S_OK);
    keys->resize(total);
    if (total > 0) {
      EXPECT_EQ(db->EnumKeys(kRecordKindDisc, total, keys->data(), &total), S_OK);
    }
    return total;
  }

  // The discs the artist table counts.
  static uint32_t ArtistTableDiscs(ICatalogue* db) {
    const OLECHAR* names[] = {u"Artist"};
    uint32_t count = 0;
    VARIANT* values = nullptr;
    uint32_t** lists = nullptr;
    EXPECT_EQ(db->GetLookup(kRecordKindDisc, 0, 1, names, &count, &values, &lists), S_OK);
    uint32_t discs = 0;
    for (uint32_t g = 0; g < count; ++g) {
      for (uint32_t* k = lists[g]; *k; ++k) ++discs;
      VariantClear(&values[g]);
      CoTaskMemFree(lists[g]);
    }
    CoTaskMemFree(values);
    CoTaskMemFree(lists);
    return discs;
  }
};

TEST_F(RepairTest, CheckTellsSoundDamagedAndNoCatalogueApart) {
  const std::string sound = MakeSound("sound.rkc");
  const std::string notes = PathOf("notes.rkc");
  WriteBytes(notes, "this is not a catalogue\n");
  Ref<ICatalogue> db = NewDatabase();
  Ref<ICatalogueRepair> repair = RepairOf(db.Get());
  HRESULT hr = E_FAIL;
  CatalogueCheckReport report = Check(repair.Get(), sound, kCatalogueCheckStructure, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(report.discs, static_cast<uint32_t>(kDiscs));
  EXPECT_EQ(report.damage, nullptr);
  Check(repair.Get(), notes, kCatalogueCheckStructure, &hr);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  Check(repair.Get(), PathOf("missing.rkc"), kCatalogueCheckStructure, &hr);
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
  EXPECT_EQ(repair->CheckFile(nullptr, kCatalogueCheckStructure, nullptr), E_INVALIDARG);
  // Checking attaches nothing.
  EXPECT_EQ(db->Close(), S_FALSE);
}

struct Damage {
  const char* name;
  void (*apply)(std::string*);
};

class DamagedCatalogueTest : public RepairTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCatalogueTest, OpensReadOnlyWritesNothingAndTheCopyIsSound) {
  std::string bytes = StateOf(MakeSound("sound.rkc")).bytes;
  GetParam().apply(&bytes);
  const std::string damaged = PathOf("damaged.rkc");
  WriteBytes(damaged, bytes);
  const FileState before = StateOf(damaged);

  Ref<ICatalogue> db = NewDatabase();
  Ref<ICatalogueRepair> repair = RepairOf(db.Get());
  HRESULT hr = E_FAIL;
  CatalogueCheckReport quick = Check(repair.Get(), damaged, kCatalogueCheckStructure, &hr);
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_GT(quick.damage_count, 0u);
  ASSERT_NE(quick.damage, nullptr);
  SysFreeString(quick.damage);
  CatalogueCheckReport full = Check(repair.Get(), damaged, kCatalogueCheckRecords, &hr);
  EXPECT_EQ(hr, S_FALSE);
  SysFreeString(full.damage);
  const uint32_t readable = full.discs;
  EXPECT_GT(readable, 0u);
  EXPECT_LT(readable, static_cast<uint32_t>(kDiscs));

  // Read only: what can be read is there, every change is refused.
  ASSERT_EQ(repair->OpenReadOnly(W(damaged).c_str()), S_OK);
  EXPECT_EQ(repair->IsReadOnly(), S_OK);
  std::vector<uint32_t> keys;
  EXPECT_EQ(KeyCount(db.Get(), &keys), readable);
  EXPECT_EQ(ArtistTableDiscs(db.Get()), readable);
  Ref<ICatalogueRecord> record;
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, keys.front(), 0, record.Put()), S_OK);
  EXPECT_EQ(PutText(record.Get(), "Title", "Changed"), S_OK);
  EXPECT_EQ(record->Save(), E_CATALOGUE_READONLY);
  EXPECT_EQ(record->PutBinary(u"cover", "x", 1), E_CATALOGUE_READONLY);
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, keys.front()), E_CATALOGUE_READONLY);
  Ref<ICatalogueRecord> fresh;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x7F000001, fresh.Put()), S_OK);
  EXPECT_EQ(fresh->Save(), E_CATALOGUE_READONLY);
  EXPECT_EQ(StateOf(damaged), before);

  // The repaired copy: never over the damaged file, else every readable disc.
  EXPECT_EQ(repair->SaveRepairedCopy(W(damaged).c_str(), nullptr, nullptr), E_INVALIDARG);
  const std::string copy = PathOf("repaired.rkc");
  CatalogueCheckReport saved{};
  ASSERT_EQ(repair->SaveRepairedCopy(W(copy).c_str(), nullptr, &saved), S_OK);
  EXPECT_EQ(saved.discs, readable);
  EXPECT_GT(saved.damage_count, 0u);
  SysFreeString(saved.damage);
  record.Reset();
  fresh.Reset();
  db->Close();
  EXPECT_EQ(StateOf(damaged), before);
  EXPECT_FALSE(std::filesystem::exists(copy + ".repairing"));

  Ref<ICatalogue> repaired = NewDatabase();
  Ref<ICatalogueRepair> repaired_check = RepairOf(repaired.Get());
  CatalogueCheckReport clean = Check(repaired_check.Get(), copy, kCatalogueCheckRecords, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(clean.discs, readable);
  ASSERT_EQ(repaired->Open(W(copy).c_str(), 0), S_OK);
  std::vector<uint32_t> copied;
  EXPECT_EQ(KeyCount(repaired.Get(), &copied), readable);
  std::sort(keys.begin(), keys.end());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, keys);
  EXPECT_EQ(ArtistTableDiscs(repaired.Get()), readable);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCatalogueTest,
                         ::testing::Values(Damage{"CutTo90Percent", CutTo90Percent},
                                           Damage{"DamagedDirectorySector", GarbleDirectorySector}),
                         [](const auto& test) { return std::string(test.param.name); });

// A repaired copy stopped by its progress leaves nothing behind.
TEST_F(RepairTest, StoppedCopyLeavesNoFile) {
  std::string bytes = StateOf(MakeSound("sound.rkc")).bytes;
  CutTo90Percent(&bytes);
  WriteBytes(PathOf("damaged.rkc"), bytes);
  struct Stop final
      : vantrel::com::Object<Stop, vantrel::com::Implements<ICatalogueProgress, IID_ICatalogueProgress>> {
    HRESULT Progress(uint32_t done, uint32_t) override { return done < 10 ? S_OK : S_FALSE; }
  };
  Stop* made = nullptr;
  ASSERT_EQ(Stop::NewObject(&made), S_OK);
  auto stop = Ref<Stop>::Adopt(made);
  Ref<ICatalogue> db = NewDatabase();
  Ref<ICatalogueRepair> repair = RepairOf(db.Get());
  ASSERT_EQ(repair->OpenReadOnly(W(PathOf("damaged.rkc")).c_str()), S_OK);
  EXPECT_EQ(repair->SaveRepairedCopy(W(PathOf("copy.rkc")).c_str(), stop.Get(), nullptr), E_ABORT);
  EXPECT_FALSE(std::filesystem::exists(PathOf("copy.rkc")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("copy.rkc.repairing")));
}

}  // namespace
}  // namespace rekka::testing
