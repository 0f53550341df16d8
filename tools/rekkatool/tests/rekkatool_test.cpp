// rekkatool as scripts use it: commands, output forms, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rekka/tests/catalogue_fixture.h"

namespace rekka::testing {
namespace {

using ::testing::HasSubstr;

class RekkatoolTest : public CatalogueTest {
 protected:
  vantrel::testing::ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), REKKATOOL_PATH);
    if (args.size() > 2) args[2] = PathOf(args[2]);
    return vantrel::testing::RunProcess(args);
  }
  std::string Ok(std::vector<std::string> args) {
    auto r = Tool(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.output;
    return r.output;
  }
};

TEST_F(RekkatoolTest, PutGetShowListAndLookup) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "1502fb03", "Artist", "Some Artist"});
  Ok({"put", "my.rkc", "1502fb03", "TrackCount", "12", "--int"});
  Ok({"put", "my.rkc", "1502fb03", "Track3", "Third \"one\""});
  Ok({"put", "my.rkc", "1502fb03", "Mystery", "x"});
  Ok({"put", "my.rkc", "15020001", "Artist", "SOME ARTIST"});
  Ok({"put", "my.rkc", "global", "General\\SkipTime", "20", "--int"});
  EXPECT_EQ(Ok({"get", "my.rkc", "1502fb03", "TrackCount"}), "12\n");
  EXPECT_EQ(Ok({"get", "my.rkc", "1502fb03", "Track3", "--json"}),
            "{\"id\": \"1502fb03\", \"field\": \"Track3\", \"value\": \"Third \\\"one\\\"\"}\n");
  // Names the system uses are shown by name, others by hash.
  EXPECT_EQ(Ok({"show", "my.rkc", "1502fb03"}),
            "Artist\tSome Artist\nTrackCount\t12\nTrack3\tThird \"one\"\n#49e6d4dd\tx\n");
  EXPECT_EQ(Ok({"show", "my.rkc", "global", "--json"}),
            "{\"id\": \"global\", \"fields\": [{\"name\": \"General\\\\SkipTime\", \"hash\": "
            "\"3ca913c0\", \"type\": \"int\", \"value\": 20}]}\n");
  // Both discs share bucket 150-, in the order of their last save.
  EXPECT_EQ(Ok({"list", "my.rkc"}), "1502fb03\tSome Artist\t\n15020001\tSOME ARTIST\t\n");
  EXPECT_EQ(Ok({"lookup", "my.rkc", "Artist", "--json"}),
            "{\"Artist\": [{\"value\": \"Some Artist\", \"discs\": [\"1502fb03\", \"15020001\"]}]}\n");
  Ok({"delete-field", "my.rkc", "1502fb03", "Mystery"});
  Ok({"delete", "my.rkc", "15020001"});
  EXPECT_EQ(Ok({"list", "my.rkc", "--json"}),
            "[{\"id\": \"1502fb03\", \"artist\": \"Some Artist\", \"title\": \"\"}]\n");
  EXPECT_THAT(Ok({"info", "my.rkc"}), HasSubstr("time stamp  8\ndiscs       1\nbuckets     1\n"));
  auto json = vantrel::testing::RunProcess(
      {VANTREL_PYTHON, "-c",
       "import json,subprocess,sys; d=json.loads(subprocess.check_output(sys.argv[1:]));"
       "print(d['time_stamp'], d['discs'][0]['id'], [f['name'] for f in d['discs'][0]['fields']])",
       REKKATOOL_PATH, "export", PathOf("my.rkc")});
  EXPECT_EQ(json.output, "8 1502fb03 ['Artist', 'TrackCount', 'Track3']\n");
}

TEST_F(RekkatoolTest, ErrorsGiveMessagesAndExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  Ok({"create", "my.rkc"});
  const Case cases[] = {
      {{"create", "my.rkc"}, 1, "already exists"},
      {{"info", "none.rkc"}, 1, "no such file"},
      {{"show", "my.rkc", "xyz"}, 2, "not a record id"},
      {{"show", "my.rkc", "0"}, 2, "not a record id"},
      {{"show", "my.rkc", "12345678"}, 1, "no disc 12345678"},
      {{"get", "my.rkc", "global", "Nothing"}, 1, "has no field Nothing"},
      {{"put", "my.rkc", "12345678", "TrackCount", "twelve", "--int"}, 2, "not a 32-bit integer"},
      {{"delete", "my.rkc", "global"}, 2, "cannot be deleted"},
      {{"frob", "my.rkc"}, 2, "unknown command frob"},
      {{"list", "my.rkc", "--colour"}, 2, "unknown option --colour"},
      {{"get", "my.rkc", "global"}, 2, "usage: rekkatool get"},
  };
  for (const Case& c : cases) {
    auto r = Tool(c.args);
    EXPECT_EQ(r.exit_code, c.status) << c.args[0] << ": " << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.message));
  }
}

TEST_F(RekkatoolTest, CheckReportsDamageWithoutChangingAnything) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "7a000001", "Artist", "A"});
  Ok({"put", "my.rkc", "7a000002", "Artist", "B"});
  Ok({"put", "my.rkc", "01000001", "Artist", "C"});
  Ok({"lookup", "my.rkc", "Artist"});
  EXPECT_THAT(Ok({"check", "my.rkc"}), HasSubstr("ok: 3 discs in 2 buckets"));
  std::string bucket = StreamBytes(PathOf("my.rkc"), u"cd_data/7A0-");
  ReplaceStream(PathOf("my.rkc"), u"cd_data/7A0-", bucket.substr(0, bucket.size() - 2));
  std::string before = StreamBytes(PathOf("my.rkc"), u"root");
  auto r = Tool({"check", "my.rkc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("damage: bucket 7A0-: record 1 (7a000002): record form ends early"));
  EXPECT_THAT(r.output, HasSubstr("DAMAGED"));
  r = Tool({"check", "my.rkc", "--json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("\"ok\": false"));
  EXPECT_EQ(StreamBytes(PathOf("my.rkc"), u"root"), before);
}

}  // namespace
}  // namespace rekka::testing
