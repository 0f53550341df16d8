// rekkatool's import commands as scripts and people use them.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::HasSubstr;

class RekkatoolImportTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The tool opens the catalogue itself.
    db_->Close();
    db_.Reset();
  }
  vantrel::testing::ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), REKKATOOL_PATH);
    return vantrel::testing::RunProcess(args);
  }
  // With the answers typed on the terminal.
  vantrel::testing::ProcessResult ToolAnswering(const std::string& answers,
                                                std::vector<std::string> args) {
    std::string script = "printf '" + answers + "' | \"$0\" \"$@\"";
    args.insert(args.begin(), {"/bin/sh", "-c", script, REKKATOOL_PATH});
    return vantrel::testing::RunProcess(args);
  }
  std::string Catalogue() { return PathOf("test.rkc"); }
  void Reopen() {
    ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db_.PutVoid()),
              S_OK);
    ASSERT_EQ(db_->Open(W(Catalogue()).c_str(), 0), S_OK);
  }
};

TEST_F(RekkatoolImportTest, ImportXmcdWithFilterPoliciesAndStatistics) {
  std::string file = WriteFile(
      "discs.xmcd",
      "# xmcd\n# Track frame offsets:\n#\t150\n#\n# Disc length: 10 seconds\n"
      "DISCID=00000001\nDTITLE=Big Band / One\nTTITLE0=a\n.\n"
      "# xmcd\nDISCID=00000002\nDTITLE=Trio / Two\nTTITLE0=b\n.\n");
  auto r = Tool({"import-xmcd", Catalogue(), "--category", "jazz", "--no-times", "--artist-filter",
                 "band", "--contains", file, "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "{\"processed\": 2, \"created\": 1, \"updated\": 0, \"skipped\": 1}\n");

  // Existing records: skip, update, or asked on the terminal.
  r = Tool({"import-xmcd", Catalogue(), "--category", "rock", "--existing", "skip", file});
  EXPECT_EQ(r.output, "processed   2\ncreated     1\nupdated     0\nskipped     1\n");
  r = ToolAnswering("x\\nS\\n", {"import-xmcd", Catalogue(), "--category", "misc", file});
  EXPECT_THAT(r.output, HasSubstr("Record 00000001 already exists: Big Band - \"One\"."));
  EXPECT_THAT(r.output, HasSubstr("Please answer"));
  EXPECT_THAT(r.output, HasSubstr("skipped     2\n"));
  r = Tool({"import-xmcd", Catalogue(), "--category", "blues", "--existing", "update", file});
  EXPECT_THAT(r.output, HasSubstr("updated     2\n"));
  Reopen();
  EXPECT_EQ(Disc(1, "Category"), "blues");
  EXPECT_EQ(Disc(1, "Time1"), "i:600");  // times are on unless --no-times
  EXPECT_EQ(Disc(2, "Category"), "blues");
}

// A large import is one batch, too large for the journal to pay: the
// catalogue is written anew without the journal's space, and every disc is
// there.
TEST_F(RekkatoolImportTest, ALargeImportLeavesACompactCatalogue) {
  std::string discs;
  for (int i = 1; i <= 3000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(i) * 0x00100001u);
    discs += "# xmcd\nDISCID=" + std::string(id) + "\nDTITLE=Band " + std::to_string(i % 97) +
             " / Album " + std::to_string(i) + "\n";
    for (int t = 0; t < 10; ++t) discs += "TTITLE" + std::to_string(t) + "=Song " + std::to_string(t) + "\n";
    discs += ".\n";
  }
  auto r = Tool({"import-xmcd", Catalogue(), "--category", "rock", WriteFile("many.xmcd", discs)});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("created     3000\n"));
  EXPECT_FALSE(std::filesystem::exists(Catalogue() + ".compacting"));
  // About 1.3 MB of records and directory entries; with the journal's space 2.8 MB.
  EXPECT_LT(std::filesystem::file_size(Catalogue()), 1500u * 1024);
  Reopen();
  EXPECT_EQ(DiscCount(), 3000u);
  EXPECT_EQ(Disc(0x00100001u * 1234, "Title"), "Album 1234");
  EXPECT_EQ(Disc(0x00100001u * 3000, "Track10"), "Song 9");
}

TEST_F(RekkatoolImportTest, ImportV20FromAFileAndFromTheDefault) {
  std::string file = WriteFile("old.ini", "[General]\nVolume=7\n[0000beef]\nartist=Old\n");
  auto r = Tool({"import-v20", Catalogue(), file});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "processed   1\ncreated     1\nupdated     0\nskipped     0\n");
  { std::ofstream(config_.path() + "/tunebay.ini") << "[General]\nVolume=9\n"; }
  r = Tool({"import-v20", Catalogue(), "--settings"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "processed   0\ncreated     0\nupdated     0\nskipped     0\n");
  Reopen();
  EXPECT_EQ(Disc(0xbeef, "artist"), "Old");
  EXPECT_EQ(Global("General\\Volume"), "i:9");
}

TEST_F(RekkatoolImportTest, WrongUsageAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const std::string cat = Catalogue();
  const Case cases[] = {
      {{"import-xmcd", cat, "x.xmcd"}, 2, "choose a category"},
      {{"import-xmcd", cat, "--category", "rock"}, 2, "no disc files"},
      {{"import-xmcd", cat, "--contains", "--category", "rock", "x"}, 2, "--contains follows"},
      {{"import-xmcd", cat, "--category"}, 2, "needs a value"},
      {{"import-v20", cat, "a", "b"}, 2, "one file"},
      {{"import-v20", cat, "--existing", "maybe"}, 2, "ask, update or skip"},
      {{"import-v20", cat, "--category", "rock"}, 2, "unknown option --category"},
      {{"import-v20", PathOf("missing.rkc")}, 1, "cannot open"},
  };
  for (const Case& c : cases) {
    auto r = Tool(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.says));
  }
}

// The export commands run the same plug-ins: a disc file per disc under its
// category, a CSV file, and a clear failure for a folder that cannot be made.
TEST_F(RekkatoolImportTest, ExportCommandsWriteDiscFilesAndCsv) {
  std::string file = WriteFile("one.xmcd",
                               "# xmcd\nDISCID=00000001\nDTITLE=Big Band / One\nTTITLE0=a\n.\n");
  ASSERT_EQ(Tool({"import-xmcd", Catalogue(), "--category", "jazz", file}).exit_code, 0);
  auto r = Tool({"export-xmcd", Catalogue(), PathOf("discs"), "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "{\"processed\": 1, \"created\": 0, \"updated\": 0, \"skipped\": 0}\n");
  EXPECT_TRUE(std::filesystem::exists(PathOf("discs/jazz/00000001")));
  r = Tool({"export-csv", Catalogue(), PathOf("all.csv")});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(PathOf("all.csv"));
  std::string csv(std::istreambuf_iterator<char>(in), {});
  EXPECT_THAT(csv, HasSubstr("\r\n00000001,,Big Band,One,jazz,"));
  EXPECT_THAT(csv, HasSubstr("\r\n00000001,1,,a,"));

  r = Tool({"export-xmcd", Catalogue(), PathOf("one.xmcd") + "/below"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("export failed"));
  EXPECT_THAT(r.output, HasSubstr("The folder " + PathOf("one.xmcd") + "/below cannot be made"));
  EXPECT_EQ(Tool({"export-csv", Catalogue()}).exit_code, 2);
}

}  // namespace
}  // namespace tuneport::testing
