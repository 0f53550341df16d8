// The player's "import version 2.0": the plug-in made by class id, flags
// from the path, and its two messages.
#include <gmock/gmock.h>

#include "tunebay/import_v20.h"
#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::ElementsAre;

class ImportV20Test : public PluginTest {
 protected:
  tunebay::Version20ImportUi Ui() {
    tunebay::Version20ImportUi ui;
    ui.message_box = [this](const std::string& text) { messages_.push_back(text); };
    ui.wait_cursor = [this](bool busy) { cursor_.push_back(busy); };
    return ui;
  }
  std::vector<std::string> messages_;
  std::vector<bool> cursor_;
};

TEST_F(ImportV20Test, PathGivenImportsTheFileWithItsSettings) {
  EXPECT_EQ(tunebay::Version20ImportFlags("/x/tunebay.ini"), 3u);
  EXPECT_EQ(tunebay::Version20ImportFlags(""), 5u);
  std::string file = WriteFile("old.ini", "[General]\nVolume=40\n[00c0ffee]\nartist=Old\n");
  Ref<RecordingSite> progress = NewSite();
  EXPECT_EQ(tunebay::ImportVersion20(db_.Get(), progress.Get(), file, Ui()), tunebay::Version20Import::kImported);
  EXPECT_EQ(Disc(0xc0ffee, "artist"), "Old");
  EXPECT_EQ(Global("General\\Volume"), "i:40");
  EXPECT_EQ(progress->progress.size(), 2u);
  EXPECT_TRUE(messages_.empty());
  EXPECT_THAT(cursor_, ElementsAre(true, false));
}

TEST_F(ImportV20Test, NoPathTakesTheDefaultFile) {
  { std::ofstream(config_.path() + "/tunebay.ini") << "[00000abc]\nartist=Default\n"; }
  EXPECT_EQ(tunebay::ImportVersion20(db_.Get(), nullptr, "", Ui()), tunebay::Version20Import::kImported);
  EXPECT_EQ(Disc(0xabc, "artist"), "Default");
}

TEST_F(ImportV20Test, FailuresShowTheirMessage) {
  // A catalogue that is not open makes the import fail.
  Ref<ICatalogue> detached;
  ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                             detached.PutVoid()),
            S_OK);
  EXPECT_EQ(tunebay::ImportVersion20(detached.Get(), nullptr, "", Ui()), tunebay::Version20Import::kFailed);
  EXPECT_THAT(messages_, ElementsAre("Import failed."));

  // Without the plug-in registered.
  messages_.clear();
  vantrel::testing::TempConfigDir empty_registry;
  EXPECT_EQ(tunebay::ImportVersion20(db_.Get(), nullptr, "", Ui()), tunebay::Version20Import::kFailed);
  EXPECT_THAT(messages_, ElementsAre("Cannot load import module."));
}

}  // namespace
}  // namespace tuneport::testing
