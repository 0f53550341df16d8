// CD-Text: a disc image whose cue sheet names its performer and titles fills
// its new record before and without any lookup, marked as the disc's own;
// a later CDDB result replaces those titles only while they are unchanged
// or when the person agrees.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tunebay/tests/engine_fixture.h"
#include "tunelib/cddb/lookup.h"

namespace tunebay {
namespace {

namespace cddb = vantrel::cddb;

HRESULT FetchFromCddb(cddb::LookupContext* context) {
  context->disc.artist = "CDDB Artist";
  context->disc.title = "CDDB Title";
  context->disc.category = "rock";
  context->disc.trackTitles = {"C1", "C2"};
  return S_OK;
}

class DiscText : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    store_->SetSetting("Internet\\AlwaysConnect", 1);
    store_->SetSetting("Mail\\EmailAddress", "me@example.org");
  }
  void StartWithCdText() {
    WriteDisc("artist Vantrel Ensemble\ntitle First Light\ntrack silence 4 Morning\ntrack silence 3\n");
    StartEngine();
    engine_->setFetchFunction(FetchFromCddb);
    QObject::connect(engine_.get(), &CPlayerWnd::acquisitionFinished, [this](HRESULT) { ++finished_; });
  }
  void LookUpByCommand() {
    const int before = finished_;
    engine_->Acquire();
    ASSERT_TRUE(testing::SpinUntil([&] { return finished_ > before; }));
    Idle();
  }
  int finished_ = 0;
};

TEST_F(DiscText, FillsANewRecordWithoutALookupAndMarksItAsTheDiscs) {
  StartWithCdText();
  // Titles at once after the poll that read the table of contents.
  EXPECT_EQ(engine_->disc().artist, "Vantrel Ensemble");
  EXPECT_EQ(engine_->disc().title, "First Light");
  EXPECT_EQ(engine_->disc().track_titles[0], "Morning");
  EXPECT_EQ(engine_->disc().track_titles[1], "Track 02");  // the disc names no title
  EXPECT_EQ(engine_->openDialog(), nullptr);                // no lookup started
  const uint32_t id = DiscId();
  EXPECT_EQ(store_->Disc(id, "TitleSource"), "CD-Text");
  EXPECT_EQ(store_->DiscInt(id, "Update"), 1);
  EXPECT_EQ(finished_, 0);
}

TEST_F(DiscText, ACddbResultReplacesUnchangedDiscTitles) {
  StartWithCdText();
  LookUpByCommand();
  EXPECT_EQ(engine_->disc().artist, "CDDB Artist");
  EXPECT_EQ(store_->Disc(DiscId(), "TitleSource"), "CDDB");
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(DiscText, EditedDiscTitlesAreReplacedOnlyWhenThePersonAgrees) {
  StartWithCdText();
  const uint32_t id = DiscId();
  access_->SetDiscString(id, "Track1", "Morning (edited)");
  LookUpByCommand();  // the fixture answers No
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(store_->Disc(id, "Track1"), "Morning (edited)");
  EXPECT_EQ(store_->Disc(id, "Artist"), "Vantrel Ensemble");

  testing::MessageCapture yes(MessageAnswer::kYes);
  LookUpByCommand();
  EXPECT_EQ(store_->Disc(id, "Track1"), "C1");
  EXPECT_EQ(store_->Disc(id, "TitleSource"), "CDDB");
}

TEST_F(DiscText, ADiscWithARecordKeepsIt) {
  WriteDisc("artist Vantrel Ensemble\ntitle First Light\ntrack silence 4 Morning\ntrack silence 3\n");
  OpenCatalogue();
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  ASSERT_TRUE(engine_->Start());
  const uint32_t id = DiscId();
  engine_.reset();
  access_->SetDiscString(id, "Artist", "Stored");
  access_->SetDiscInt(id, "Update", 0);
  store_->SetSetting("Internet\\AlwaysConnect", 0);
  StartEngine();
  EXPECT_EQ(engine_->disc().artist, "Stored");
}

// Text from outside: bytes that are not UTF-8, control characters and an
// overlong field, in a real cue sheet written by hand.
TEST_F(DiscText, OutsideTextIsCleanedAndCut) {
  WriteDisc("track silence 4\ntrack silence 3\n");
  std::string sheet;
  {
    std::ifstream in(cue_, std::ios::binary);
    sheet.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string track1 = "TRACK 01 AUDIO\n";
  sheet.insert(sheet.find(track1) + track1.size(), "    TITLE \"A\x01\x1b[31mB\"\n");
  sheet = "PERFORMER \"" + std::string(300, 'x') + "\"\nTITLE \"Caf\xE9\"\n" + sheet;
  std::ofstream(cue_, std::ios::binary | std::ios::trunc) << sheet;
  StartEngine();
  EXPECT_EQ(engine_->disc().artist, std::string(79, 'x'));
  EXPECT_EQ(engine_->disc().title, "Caf\u00e9");  // ISO 8859-1 taken as such
  EXPECT_EQ(engine_->disc().track_titles[0], "A  [31mB");  // no escape reaches a terminal or tip
}

TEST(CleanDiscText, CutsAtACharacterBoundaryAndTrims) {
  struct Case {
    std::string raw;
    size_t max;
    std::string clean;
  } cases[] = {
      {"  Morning \n", 255, "Morning"},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},  // never half a character
      {"\t\r", 255, ""},
      {"\xFF\xFE", 255, "\xC3\xBF\xC3\xBE"},
  };
  for (const Case& c : cases) EXPECT_EQ(vantrel::cdaudio::CleanDiscText(c.raw, c.max), c.clean) << c.raw;
}

}  // namespace
}  // namespace tunebay
