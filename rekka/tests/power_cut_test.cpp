// Power cuts at every fsync of a change to a catalogue: the disc keeps what
// the last fsync made durable plus any of the pages written since, in
// either order (power_cut_model.h). Every such state must open, list every
// disc, and hold each disc all old or all new.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "rekka/tests/catalogue_fixture.h"
#include "rekka/tests/power_cut_model.h"

namespace rekka::testing {
namespace {

// Discs of the base catalogue: A, B (bucket 7A0-), C (010-) and 200 others
// in buckets of their own; D (555-) is not stored.
constexpr uint32_t kA = 0x7A000001, kB = 0x7A000002, kC = 0x01000001, kD = 0x55500001;
constexpr uint32_t kOtherFirst = 0x20000001, kOtherStride = 0x00100001;
constexpr int kOthers = 200;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What one state holds: the tags of A, B, C, D, of the other discs, and of
// the global record's first and last key.
struct Survey {
  bool opened = false;
  std::string a, b, c, d;
  std::map<std::string, int> others;  // tag -> count
  std::vector<std::string> other_tags;  // in the order they were saved
  uint32_t listed = 0;
  std::string global_first, global_last;
  bool log_left = false;
};

class PowerCutTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    NewCatalogue("base.rkc");
    for (uint32_t id : {kA, kB, kC}) Probe({"save", PathOf("base.rkc"), Hex(id), "1", "1", "old"});
    Probe({"save", PathOf("base.rkc"), Hex(kOtherFirst), std::to_string(kOthers), Hex(kOtherStride), "old"});
  }

  static std::string Hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
  }

  void Probe(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), PROBE_PATH);
    auto r = RunWithEnv(args, env);
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // Runs `command` on a copy of the base catalogue with the write log on,
  // then surveys every state a power cut may leave. Returns the surveys.
  std::vector<Survey> EveryPowerCut(const std::vector<std::string>& command) {
    const std::string run = PathOf("run.rkc"), log = PathOf("disc.log");
    std::filesystem::copy_file(PathOf("base.rkc"), run, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(log);
    std::vector<std::string> args = command;
    for (std::string& a : args) {
      if (a == "CATALOGUE") a = run;
    }
    auto r = RunWithEnv(args, {"VANTREL_STORAGE_WRITE_LOG=" + log});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::vector<DiscRecord> records = ReadDiscLog(log);
    EXPECT_GT(records.size(), 4u);
    std::vector<Survey> out;
    const std::string folder = PathOf("state");
    ForEachPowerCutState({{run, ReadAll(PathOf("base.rkc"))}}, records, [&](const DiscState& state) {
      PlaceState(state, folder);
      out.push_back(Take(folder + "/run.rkc"));
    });
    return out;
  }

  void TearDown() override {
    std::printf("%zu states surveyed\n", states_);
    CatalogueTest::TearDown();
  }

  size_t states_ = 0;

  Survey Take(const std::string& path) {
    Survey s;
    Ref<ICatalogue> db;
    if (FAILED(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue, db.PutVoid())))
      return s;
    if (FAILED(db->Open(W(path).c_str(), 0)) || FAILED(db->Lock())) return s;
    ++states_;
    s.opened = true;
    s.a = TagOf(db.Get(), kA);
    s.b = TagOf(db.Get(), kB);
    s.c = TagOf(db.Get(), kC);
    s.d = TagOf(db.Get(), kD);
    for (int i = 0; i < kOthers; ++i) {
      s.other_tags.push_back(TagOf(db.Get(), kOtherFirst + static_cast<uint32_t>(i) * kOtherStride));
      ++s.others[s.other_tags.back()];
    }
    std::vector<uint32_t> keys(1024);
    EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 1024, keys.data(), &s.listed), S_OK);
    Ref<ICatalogueRecord> global;
    if (SUCCEEDED(db->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()))) {
      s.global_first = GetText(global.Get(), "General\\Key0");
      s.global_last = GetText(global.Get(), "General\\Key39");
    }
    db->Unlock();
    db.Reset();
    s.log_left = std::filesystem::exists(path + "-wal");
    return s;
  }
};

std::string Describe(const Survey& s) {
  std::string out = (s.opened ? "opened: " : "did not open: ") + s.a + " " + s.b + " " + s.c + " " + s.d + ", listed " +
                    std::to_string(s.listed) + ", others";
  for (const auto& [tag, n] : s.others) out += " " + tag + "=" + std::to_string(n);
  return out;
}

void ExpectStored(const Survey& s, uint32_t stored) {
  EXPECT_TRUE(s.opened) << Describe(s);
  EXPECT_EQ(s.listed, stored) << Describe(s);
  EXPECT_FALSE(s.log_left) << Describe(s);
}

void ExpectOthers(const Survey& s, const std::string& tag, uint32_t stored) {
  EXPECT_TRUE(s.opened) << Describe(s);
  EXPECT_EQ(s.others, (std::map<std::string, int>{{tag, kOthers}})) << Describe(s);
  EXPECT_EQ(s.listed, stored) << Describe(s);
  EXPECT_FALSE(s.log_left) << Describe(s);
}

TEST_F(PowerCutTest, APutKeepsTheDiscOldOrNewAndEveryOtherDisc) {
  const auto surveys = EveryPowerCut({PROBE_PATH, "save", "CATALOGUE", Hex(kA), "1", "1", "new"});
  std::set<std::string> seen;
  for (const Survey& s : surveys) {
    ExpectOthers(s, "old", kOthers + 3);
    EXPECT_TRUE(s.a == "old" || s.a == "new") << Describe(s);
    EXPECT_EQ(s.b + s.c + s.d, "oldoldmissing") << Describe(s);
    seen.insert(s.a);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
}

TEST_F(PowerCutTest, ADeleteKeepsTheDiscOrRemovesItWhole) {
  std::set<std::string> seen;
  for (const Survey& s : EveryPowerCut({PROBE_PATH, "delete", "CATALOGUE", Hex(kB)})) {
    EXPECT_TRUE(s.b == "old" || s.b == "missing") << Describe(s);
    ExpectOthers(s, "old", kOthers + (s.b == "old" ? 3 : 2));
    EXPECT_EQ(s.a + s.c + s.d, "oldoldmissing") << Describe(s);
    seen.insert(s.b);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"old", "missing"}));
}

// The saves of one batch in order A, D, C, B: the discs that are new are
// always the first k of them.
bool IsBatchPrefix(const Survey& s) {
  const std::string tags[] = {s.a, s.d, s.c, s.b};
  size_t k = 0;
  while (k < 4 && tags[k] == "new") ++k;
  for (size_t i = k; i < 4; ++i) {
    if (tags[i] != (i == 1 ? "missing" : "old")) return false;
  }
  return true;
}

TEST_F(PowerCutTest, ABatchThroughTheJournalKeepsAPrefixOfItsSaves) {
  std::set<std::string> seen;
  for (const Survey& s :
       EveryPowerCut({PROBE_PATH, "batch", "CATALOGUE", "new", Hex(kA), Hex(kD), Hex(kC), Hex(kB)})) {
    EXPECT_TRUE(IsBatchPrefix(s)) << Describe(s);
    ExpectOthers(s, "old", kOthers + 3 + (s.d == "new"));
    seen.insert(s.a + s.b);
  }
  EXPECT_TRUE(seen.count("oldold") && seen.count("newnew"));
}

// Its saves were journalled in the old file as they came, so the discs that
// are new are a prefix of them until the new file is in place, then all.
TEST_F(PowerCutTest, ABatchWrittenAsANewFileKeepsAPrefixOfItsSaves) {
  std::vector<std::string> command{PROBE_PATH, "batch", "CATALOGUE", "new"};
  for (int i = 0; i < kOthers; ++i) command.push_back(Hex(kOtherFirst + static_cast<uint32_t>(i) * kOtherStride));
  const auto surveys = EveryPowerCut(command);
  // Written as a new file: the log saw the copy renamed over the catalogue.
  const auto records = ReadDiscLog(PathOf("disc.log"));
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const DiscRecord& r) { return r.kind == 'R'; }));
  std::set<int> seen;
  for (const Survey& s : surveys) {
    ExpectStored(s, kOthers + 3);
    int k = 0;
    while (k < kOthers && s.other_tags[static_cast<size_t>(k)] == "new") ++k;
    EXPECT_EQ(s.others.count("old") ? s.others.at("old") : 0, kOthers - k) << Describe(s);
    EXPECT_EQ(s.a + s.b + s.c + s.d, "oldoldoldmissing") << Describe(s);
    seen.insert(k);
  }
  EXPECT_TRUE(seen.count(0) && seen.count(kOthers)) << *seen.begin() << " " << *seen.rbegin();
}

TEST_F(PowerCutTest, ACompactionKeepsEveryDisc) {
  // Leave room to compact: delete and save again a third of the others.
  for (int i = 0; i < kOthers; i += 3) Probe({"delete", PathOf("base.rkc"), Hex(kOtherFirst + static_cast<uint32_t>(i) * kOtherStride)});
  for (int i = 0; i < kOthers; i += 3)
    Probe({"save", PathOf("base.rkc"), Hex(kOtherFirst + static_cast<uint32_t>(i) * kOtherStride), "1", "1", "old"});
  const auto surveys = EveryPowerCut({REKKATOOL_PATH, "compact", "CATALOGUE"});
  EXPECT_GT(surveys.size(), 2u);
  for (const Survey& s : surveys) {
    ExpectOthers(s, "old", kOthers + 3);
    EXPECT_EQ(s.a + s.b + s.c + s.d, "oldoldoldmissing") << Describe(s);
  }
}

TEST_F(PowerCutTest, ASettingsWriteIsWholeOrNotThere) {
  std::set<std::string> seen;
  for (const Survey& s : EveryPowerCut({PROBE_PATH, "global", "CATALOGUE", "g"})) {
    ExpectOthers(s, "old", kOthers + 3);
    EXPECT_TRUE(s.global_first == "<missing>" || s.global_first == "g") << s.global_first;
    EXPECT_EQ(s.global_last, s.global_first);
    seen.insert(s.global_first);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"<missing>", "g"}));
}

}  // namespace
}  // namespace rekka::testing
