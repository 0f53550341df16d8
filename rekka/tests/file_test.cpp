// The catalogue file as other programs see it: the exact layout read by an
// independent reader (olefile), several processes saving at once, and
// processes killed at every sector write of a save or a delete.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "platform/com/task_memory.h"
#include "rekka/tests/catalogue_fixture.h"
#include "rekka/tests/power_cut_model.h"

namespace rekka::testing {
namespace {

using ::testing::HasSubstr;

using FileTest = CatalogueTest;

TEST_F(FileTest, ANewFileHoldsExactlyTheFourElements) {
  NewCatalogue();
  EXPECT_EQ(Peer("test.rkc"),
            "element cd_data storage\n"
            "element global stream 4\n"
            "element root stream 12\n"
            "element win_cd_data storage\n"
            "root 19199975 00010000 1\n"
            "global\n");
  EXPECT_EQ(StreamBytes(PathOf("test.rkc"), u"root"),
            std::string("\x75\x99\x19\x19\x00\x00\x01\x00\x01\x00\x00\x00", 12));
  EXPECT_EQ(StreamBytes(PathOf("test.rkc"), u"global"), std::string(4, '\0'));
}

TEST_F(FileTest, AnIndependentReaderSeesEveryFieldWhereItBelongs) {
  Ref<ICatalogue> db = NewCatalogue();
  Ref<ICatalogueRecord> global;
  ASSERT_EQ(db->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()), S_OK);
  ASSERT_EQ(PutInt(global.Get(), "General\\SkipTime", 20), S_OK);
  ASSERT_EQ(PutText(global.Get(), "Display\\TipFmt", "%d - %e"), S_OK);
  ASSERT_EQ(global->Save(), S_OK);

  Ref<ICatalogueRecord> disc;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x7A0B2C09, disc.Put()), S_OK);
  ASSERT_EQ(PutText(disc.Get(), "Artist", "S\xC3\xB8ren \xE2\x99\xAB"), S_OK);
  ASSERT_EQ(PutText(disc.Get(), "Title", std::string(300, 't')), S_OK);
  ASSERT_EQ(PutInt(disc.Get(), "TrackCount", 2), S_OK);
  ASSERT_EQ(PutText(disc.Get(), "Track1", "One"), S_OK);
  ASSERT_EQ(PutInt(disc.Get(), "Time1", -1), S_OK);
  ASSERT_EQ(PutText(disc.Get(), "Track2", ""), S_OK);
  ASSERT_EQ(disc->Save(), S_OK);
  ASSERT_EQ(disc->PutBinary(u"cover", "\xFF\xD8", 2), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A0FFFFF, {{"Artist", "s\xC3\x98REN \xE2\x99\xAB"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x01020304, {{"Title", "Other"}}), S_OK);
  const OLECHAR* names[] = {u"Artist"};
  uint32_t counts[1];
  VARIANT* values[1];
  ASSERT_EQ(db->GetLookup(kRecordKindDisc, 0, 1, names, counts, values, nullptr), S_OK);
  for (uint32_t i = 0; i < counts[0]; ++i) VariantClear(&values[0][i]);
  CoTaskMemFree(values[0]);

  std::string out = Peer("test.rkc", {"Artist", "Title", "TrackCount", "Track1", "Track2",
                                      "Time1", "General\\SkipTime", "Display\\TipFmt"});
  EXPECT_EQ(out,
            "element cd_data storage\n"
            // header 8, directory 16, record 4 + Title 12
            "element cd_data/010- stream 40\n"
            // header 8, directory 32, record 4 + Artist 17 + Title 309 (3-byte prefix)
            // + TrackCount 10 + Track1 10 + Time1 10 + Track2 7, record 4 + Artist 17
            "element cd_data/7A0- stream 428\n"
            "element cd_data/cover7A0B2C09 stream 2\n"
            // stamp and count 8; per disc its id 4 and the artist and title
            // it is listed with, each after its length: 25 + 323 + 21
            "element disc_list stream 377\n"
            "element global stream 28\n"
            "element lookup_Artist stream 43\n"
            "element root stream 12\n"
            "element win_cd_data storage\n"
            "root 19199975 00010000 4\n"
            "global\n"
            "  field General\\SkipTime i 20\n"
            "  field Display\\TipFmt t \"%d - %e\"\n"
            "bucket 010- 01020304/1/0/0\n"
            "  record 01020304\n"
            "    field Title t \"Other\"\n"
            "bucket 7A0- 7a0b2c09/1/0/0 7a0fffff/1/0/0\n"
            "  record 7a0b2c09\n"
            "    field Artist t \"S\xC3\xB8ren \xE2\x99\xAB\"\n"
            "    field Title t \"" + std::string(300, 't') + "\"\n"
            "    field TrackCount i 2\n"
            "    field Track1 t \"One\"\n"
            "    field Time1 i -1\n"
            "    field Track2 t \"\"\n"
            "  record 7a0fffff\n"
            "    field Artist t \"s\xC3\x98REN \xE2\x99\xAB\"\n"
            "attachment cover7A0B2C09 ffd8\n"
            "disc_list 4\n"
            "  disc 01020304 \"Unknown Artist\" \"Other\"\n"
            "  disc 7a0b2c09 \"S\xC3\xB8ren \xE2\x99\xAB\" \"" + std::string(300, 't') + "\"\n"
            "  disc 7a0fffff \"s\xC3\x98REN \xE2\x99\xAB\" \"Unknown CD\"\n"
            "lookup Artist 4\n"
            "  group - keys 01020304\n"
            "  group t \"S\xC3\xB8ren \xE2\x99\xAB\" keys 7a0b2c09,7a0fffff\n");
}

// Each process saves its own discs, many of them into buckets shared with
// the others; nothing may be lost.
TEST_F(FileTest, SeveralProcessesSavingAtOnceLoseNothing) {
  NewCatalogue();
  constexpr int kProcesses = 4, kDiscs = 30;
  std::vector<std::thread> threads;
  std::vector<vantrel::testing::ProcessResult> results(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    threads.emplace_back([&, p] {
      char first[16];
      // Stride 0x100001: every process walks the same buckets.
      std::snprintf(first, sizeof first, "%x", 0x10000000 + p);
      results[static_cast<size_t>(p)] =
          vantrel::testing::RunProcess({PROBE_PATH, "save", PathOf("test.rkc"), first,
                                        std::to_string(kDiscs), "100004", "p" + std::to_string(p)});
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) ASSERT_EQ(r.exit_code, 0) << r.output;
  Ref<ICatalogue> db = OpenCatalogue();
  std::vector<uint32_t> keys(200);
  uint32_t total = 0;
  ASSERT_EQ(db->EnumKeys(kRecordKindDisc, 200, keys.data(), &total), S_OK);
  EXPECT_EQ(total, static_cast<uint32_t>(kProcesses * kDiscs));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kDiscs; ++i) {
      uint32_t id = 0x10000000u + static_cast<uint32_t>(p) + static_cast<uint32_t>(i) * 0x100004u;
      Ref<ICatalogueRecord> r;
      ASSERT_EQ(db->OpenRecord(kRecordKindDisc, id, 0, r.Put()), S_OK) << std::hex << id;
      EXPECT_EQ(GetText(r.Get(), "Track15"), "p" + std::to_string(p) + " track 15");
    }
  }
  EXPECT_EQ(RootStamp(PathOf("test.rkc")), 1u + kProcesses * kDiscs);
}

using Tags = std::vector<std::string>;

class CrashTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    NewCatalogue("base.rkc");
    // Bucket 7A0- holds A and B, bucket 010- holds C.
    for (const char* id : {"7a000001", "7a000002", "01000001"}) {
      auto r = vantrel::testing::RunProcess({PROBE_PATH, "save", BasePath(), id, "1", "1", "old"});
      ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    base_stamp_ = RootStamp(BasePath());
  }
  std::string BasePath() const { return PathOf("base.rkc"); }

  // Runs the probe on a fresh copy of the base catalogue, killed before its
  // (n+1)-th sector write. True when it got that far (and was killed).
  bool RunCutAt(int n, const std::vector<std::string>& probe_args) {
    std::filesystem::copy_file(BasePath(), PathOf("work.rkc"),
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> args{PROBE_PATH, probe_args[0], PathOf("work.rkc")};
    args.insert(args.end(), probe_args.begin() + 1, probe_args.end());
    auto r = RunWithEnv(args, {"VANTREL_STORAGE_CRASH_AFTER_WRITES=" + std::to_string(n)});
    EXPECT_TRUE(r.exit_code == 86 || r.exit_code == 0) << n << ": " << r.output;
    return r.exit_code == 86;
  }

  // Checks the work catalogue after recovery; returns the tags of A, B, C
  // and a new disc D (bucket 555-). Without `others` nothing else may be
  // stored; with it, *others gets the number of other discs.
  std::vector<std::string> Survey(uint32_t* others = nullptr) {
    Ref<ICatalogue> db = OpenCatalogue("work.rkc");
    std::vector<std::string> tags;
    for (uint32_t id : {0x7A000001u, 0x7A000002u, 0x01000001u, 0x55500001u}) {
      tags.push_back(TagOf(db.Get(), id));
    }
    // Listing and lookups see the same discs, and nothing is left over.
    std::vector<uint32_t> keys(1024);
    uint32_t total = 0;
    EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 1024, keys.data(), &total), S_OK);
    uint32_t present = 0;
    for (const std::string& t : tags) present += t != "missing";
    if (others) {
      *others = total - present;
    } else {
      EXPECT_EQ(total, present);
    }
    std::string peer = Peer("work.rkc");
    EXPECT_THAT(peer, ::testing::Not(HasSubstr("cd_journal")));
    EXPECT_THAT(peer, HasSubstr("element root stream 12\n"));
    auto check = vantrel::testing::RunProcess({REKKATOOL_PATH, "check", PathOf("work.rkc")});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    stamp_ = RootStamp(PathOf("work.rkc"));
    return tags;
  }

  uint32_t base_stamp_ = 0;
  uint32_t stamp_ = 0;
};

// The saves of one batch, in order: A replaced, D new, C replaced, B
// replaced. After any crash the discs that are new are the first k of them.
const std::vector<std::string> kBatch{"batch", "new", "7a000001", "55500001", "01000001", "7a000002"};
bool IsBatchPrefix(const Tags& tags) {
  // Survey order is A, B, C, D; batch order A, D, C, B.
  const size_t order[] = {0, 3, 2, 1};
  size_t k = 0;
  while (k < 4 && tags[order[k]] == "new") ++k;
  for (size_t i = k; i < 4; ++i) {
    const std::string& t = tags[order[i]];
    if (t != (order[i] == 3 ? "missing" : "old")) return false;
  }
  return true;
}

std::string Describe(const Tags& tags) {
  return tags[0] + " " + tags[1] + " " + tags[2] + " " + tags[3];
}

TEST_F(CrashTest, ABatchCutShortAtAnyWriteKeepsAPrefixOfItsSaves) {
  int n = 0;
  std::set<Tags> seen;
  for (; RunCutAt(n, kBatch); ++n) {
    Tags tags = Survey();
    ASSERT_TRUE(IsBatchPrefix(tags)) << "cut at write " << n << ": " << Describe(tags);
    if (tags[0] == "new") {
      EXPECT_GT(stamp_, base_stamp_) << n;
    }
    seen.insert(tags);
  }
  EXPECT_EQ(Survey(), (Tags{"new", "new", "new", "new"}));
  // Cuts inside the batch keep the saves journalled so far.
  EXPECT_GE(seen.size(), 4u);
}

// Runs the probe's batch to its end on `run`, a copy of `base`, logging
// every change to the disc in `log`.
void LogWholeRun(const std::string& base, const std::string& run, const std::string& log,
                 const std::vector<std::string>& batch, std::vector<DiscRecord>* records) {
  std::filesystem::copy_file(base, run, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(log);
  std::vector<std::string> args{PROBE_PATH, batch[0], run};
  args.insert(args.end(), batch.begin() + 1, batch.end());
  auto r = RunWithEnv(args, {"VANTREL_STORAGE_WRITE_LOG=" + log});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  *records = ReadDiscLog(log);
}

// A batch large enough to be written as a new file (discs in 120 buckets of
// their own, then the four of kBatch), killed at the start of every write
// and inside the copy's large ones: the discs that are new are still the
// first ones the batch saved, whether the old file with its journal or the
// new file survived, and the catalogue checks clean.
TEST_F(CrashTest, ALargeBatchWrittenAsANewFileKeepsAPrefixOfItsSaves) {
  constexpr uint32_t kOthers = 120;
  std::vector<std::string> batch{"batch", "new"};
  for (uint32_t i = 0; i < kOthers; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", 0x30000001u + i * 0x00100000u);
    batch.push_back(id);
  }
  batch.insert(batch.end(), kBatch.begin() + 2, kBatch.end());
  // The sector writes of a whole run, from its write log.
  std::vector<DiscRecord> records;
  ASSERT_NO_FATAL_FAILURE(LogWholeRun(BasePath(), PathOf("run.rkc"), PathOf("writes.log"), batch, &records));
  EXPECT_FALSE(std::filesystem::exists(PathOf("run.rkc.compacting")));
  std::vector<int> cuts;
  int sectors = 0;
  for (const int n : SectorWritesOf(records)) {
    cuts.push_back(sectors);
    if (n > 2) cuts.push_back(sectors + n / 2);
    sectors += n;
  }
  // Written as a new file: nothing of the journal is left.
  EXPECT_LT(std::filesystem::file_size(PathOf("run.rkc")), 160u * 1024);
  EXPECT_THAT(Peer("run.rkc"), ::testing::Not(HasSubstr("cd_journal")));
  std::set<std::pair<Tags, uint32_t>> seen;
  for (int cut : cuts) {
    ASSERT_TRUE(RunCutAt(cut, batch)) << cut;
    uint32_t others = 0;
    Tags tags = Survey(&others);
    ASSERT_TRUE(IsBatchPrefix(tags)) << "cut at write " << cut << ": " << Describe(tags);
    if (tags[0] == "new") {
      EXPECT_EQ(others, kOthers) << cut;
    }
    seen.insert({tags, others});
  }
  EXPECT_FALSE(RunCutAt(sectors, batch));
  uint32_t others = 0;
  EXPECT_EQ(Survey(&others), (Tags{"new", "new", "new", "new"}));
  EXPECT_EQ(others, kOthers);
  // Cuts inside the batch keep the saves journalled so far.
  EXPECT_GE(seen.size(), 20u);
}

TEST_F(CrashTest, ASaveCutShortAtAnyWriteLeavesOldOrNew) {
  struct Case {
    std::vector<std::string> probe;
    Tags before, after;
  };
  const Case cases[] = {
      // Replacing a record in a bucket shared with another disc.
      {{"save", "7a000001", "1", "1", "new"}, {"old", "old", "old", "missing"},
       {"new", "old", "old", "missing"}},
      // A disc into a bucket that does not exist yet.
      {{"save", "55500001", "1", "1", "new"}, {"old", "old", "old", "missing"},
       {"old", "old", "old", "new"}},
      // Deleting one disc of a shared bucket.
      {{"delete", "7a000002"}, {"old", "old", "old", "missing"},
       {"old", "missing", "old", "missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe[0] + " " + c.probe[1]);
    int n = 0;
    std::set<Tags> seen;
    for (; RunCutAt(n, c.probe); ++n) {
      Tags tags = Survey();
      ASSERT_TRUE(tags == c.before || tags == c.after) << "cut at write " << n << ": " << tags[0]
                                                      << " " << tags[1] << " " << tags[2] << " "
                                                      << tags[3];
      // New content is never visible under the old time stamp.
      if (tags == c.after) {
        EXPECT_GT(stamp_, base_stamp_) << n;
      }
      seen.insert(tags);
    }
    EXPECT_EQ(Survey(), c.after);
    EXPECT_GT(n, 5);
    EXPECT_EQ(seen.size(), 2u) << "cuts before and after the commit point";
  }
}

TEST_F(CrashTest, AGlobalRecordWriteCutShortLeavesOldOrNew) {
  int n = 0;
  for (; RunCutAt(n, {"global", "g"}); ++n) {
    Ref<ICatalogue> db = OpenCatalogue("work.rkc");
    Ref<ICatalogueRecord> r;
    ASSERT_EQ(db->OpenRecord(kRecordKindGlobal, 0, 0, r.Put()), S_OK) << n;
    std::string first = GetText(r.Get(), "General\\Key0");
    EXPECT_TRUE(first == "<missing>" || first == "g") << n;
    EXPECT_EQ(GetText(r.Get(), "General\\Key39"), first) << n;
  }
  EXPECT_GT(n, 3);
}

}  // namespace
}  // namespace rekka::testing
