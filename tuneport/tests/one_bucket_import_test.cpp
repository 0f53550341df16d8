// Imports of many discs whose ids share their first three hex digits, as
// people number the sections of a version 2.0 file (00000001, 00000002, ...):
// every disc lands in bucket "000-". Such an import must take no longer than
// one of discs spread over the catalogue; CTest gives this test a time limit.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::HasSubstr;

constexpr unsigned kDiscs = 200000;

class OneBucketImportTest : public PluginTest {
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
  std::string Catalogue() { return PathOf("test.rkc"); }
  // Sections [00000001].. for the discs i with `pick(i)`.
  template <class Pick>
  std::string Version20File(const std::string& name, const std::string& suffix, Pick pick) {
    std::string text = "[General]\nVolume=7\n";
    text.reserve(kDiscs * 48);
    char section[96];
    for (unsigned i = 1; i <= kDiscs; ++i) {
      if (!pick(i)) continue;
      std::snprintf(section, sizeof section, "[%08x]\nartist=Band %u\ntitle=Album %u%s\n", i, i % 97, i,
                    suffix.c_str());
      text += section;
    }
    return WriteFile(name, text);
  }
};

// `rekkatool export` reads every record of every bucket. The discs are to be
// listed in `order`, each with its title; the first difference is reported.
std::string FirstMismatch(const std::string& exported, const std::vector<std::pair<unsigned, std::string>>& order) {
  size_t at = 0;
  char id[32];
  for (const auto& [disc, title] : order) {
    std::snprintf(id, sizeof id, "{\"id\": \"%08x\"", disc);
    const size_t found = exported.find("{\"id\": \"", at);
    if (found == std::string::npos || exported.compare(found, std::strlen(id), id) != 0) {
      return std::string("expected ") + id + " at offset " + std::to_string(found);
    }
    const size_t next = exported.find("{\"id\": \"", found + 1);
    const std::string value = "\"value\": \"" + title + "\"";
    const size_t has = exported.find(value, found);
    if (has == std::string::npos || has > next) return std::string(id) + " lacks " + value;
    at = found + 1;
  }
  return exported.find("{\"id\": \"", at) == std::string::npos ? "" : "more discs than imported";
}

// Every disc of the imports is there, in the order the bucket keeps: a disc
// saved again is written after the discs that were not.
TEST_F(OneBucketImportTest, TwoHundredThousandSequentialSectionsImportUpdateAndSkip) {
  const std::string all = Version20File("all.ini", "", [](unsigned) { return true; });
  auto r = Tool({"import-v20", Catalogue(), all});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("created     200000\n"));

  const std::string again = Version20File("even.ini", " (remastered)", [](unsigned i) { return i % 2 == 0; });
  r = Tool({"import-v20", Catalogue(), "--existing", "update", again});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("updated     100000\n"));
  // Only lookups: the bucket is read once and not written.
  r = Tool({"import-v20", Catalogue(), "--existing", "skip", all});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("skipped     200000\n"));

  r = Tool({"export", Catalogue()});
  ASSERT_EQ(r.exit_code, 0) << r.output.substr(0, 400);
  std::vector<std::pair<unsigned, std::string>> order;
  for (unsigned i = 1; i <= kDiscs; i += 2) order.emplace_back(i, "Album " + std::to_string(i));
  for (unsigned i = 2; i <= kDiscs; i += 2) order.emplace_back(i, "Album " + std::to_string(i) + " (remastered)");
  EXPECT_EQ(FirstMismatch(r.output, order), "");

  r = Tool({"check", Catalogue()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
}  // namespace tuneport::testing
