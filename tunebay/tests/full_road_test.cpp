// One disc all the way: a new image goes into the drive, the engine
// recognises it, looks it up on the local CDDB test server over both
// protocols, stores the titles in the real catalogue, reloads them and
// starts playing.
#include <gtest/gtest.h>

#include "platform/com/tests/run_process.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunelib/cddb/testserver/test_processes.h"

namespace tunebay {
namespace {

class FullRoad : public testing::EngineFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    access_ = std::make_unique<CatalogueAccess>();
    ASSERT_TRUE(access_->Open(folder_.File("discs.rkc"), kOpenCreateIfMissing));
    InstallIdleWriteBack(access_.get(), &idle_context_);
  }
};

TEST_P(FullRoad, ANewDiscIsLookedUpStoredReloadedAndStarted) {
  vantrel::cddb::testing::TestServer server;
  ASSERT_TRUE(server.ok());
  access_->SetString("Mail", "EmailAddress", "me@example.org");
  access_->SetInt("Internet", "Protocol", GetParam());
  access_->SetString("Internet", "CDDBSite", "127.0.0.1");
  access_->SetInt("Internet", "CDDBPort", server.nativePort());
  access_->SetString("Internet", "HTTPSite", server.httpSite());
  access_->SetInt("Internet", "CDDBTimeout", 5);
  StartEngine();  // an empty drive
  ASSERT_EQ(engine_->state(), kStateNotReady);
  HRESULT result = S_FALSE;
  bool finished = false;
  QObject::connect(engine_.get(), &CPlayerWnd::acquisitionFinished, [&](HRESULT hr) {
    result = hr;
    finished = true;
  });

  WriteDisc("track silence 4\ntrack silence 3\ntrack silence 5\n");  // the test server's 11000c03
  LoadAndPoll();
  ASSERT_TRUE(engine_->discLoaded());
  EXPECT_EQ(engine_->disc().title, "Title");
  ASSERT_NE(engine_->openDialog(), nullptr);
  ASSERT_TRUE(testing::SpinUntil([&] { return finished; }, 15000));
  EXPECT_EQ(result, S_OK) << server.Log();
  EXPECT_TRUE(messages_.messages.empty());

  // Titles reloaded from the record just written.
  EXPECT_EQ(engine_->disc().artist, "Vantrel Ensemble");
  EXPECT_EQ(engine_->disc().track_titles[1], "Leere B\u00fchne");
  engine_->Poll();
  EXPECT_EQ(engine_->state(), kStatePlaying);
  Idle();

  // In the file, seen through another database object.
  CatalogueAccess reader;
  ASSERT_TRUE(reader.Open(access_->path(), 0));
  const uint32_t id = 0x11000c03;
  ASSERT_EQ(DiscId(), id);
  EXPECT_EQ(reader.GetDiscString(id, "Category", ""), "misc");
  EXPECT_EQ(reader.GetDiscString(id, "Track3", ""), "Nachklang");
  EXPECT_EQ(reader.GetDiscInt(id, "Update", 0), 1);
  EXPECT_EQ(reader.GetDiscInt(id, "Time2", 0), 225);
  EXPECT_EQ(reader.GetDiscInt(id, "1stTrackOffset", 0), 150);
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, FullRoad, ::testing::Values(0, 1));

}  // namespace
}  // namespace tunebay
