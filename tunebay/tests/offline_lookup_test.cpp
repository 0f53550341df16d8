// A disc looked up while the CDDB server cannot be reached is remembered in
// the catalogue and looked up again, quietly, once a server answers; the
// remembered table of contents survives bad text.
#include <gtest/gtest.h>

#include "tunebay/offline_lookups.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/testserver/test_processes.h"

namespace tunebay {
namespace {

using vantrel::cddb::testing::TestServer;

class OfflineLookup : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Overrides the 0 set by the base fixture, so that inserting a disc starts a lookup without a
    // command.
    store_->SetSetting("Internet\\AlwaysConnect", 1);
    store_->SetSetting("Internet\\Protocol", 0);
    store_->SetSetting("Internet\\CDDBSite", "127.0.0.1");
    store_->SetSetting("Mail\\EmailAddress", "me@example.org");
    WriteDisc("track silence 4\ntrack silence 3\ntrack silence 5\n");  // the server's 11000c03
  }
};

TEST_F(OfflineLookup, ADiscInsertedWhileTheServerIsDownIsLookedUpWhenItComesBack) {
  // Borrowing the port of a server that has just ended gives an address where the connection
  // fails, without relying on a fixed port number.
  int down_port = 0;
  {
    TestServer gone;
    ASSERT_TRUE(gone.ok());
    down_port = gone.nativePort();
  }  // nothing listens there any more
  store_->SetSetting("Internet\\CDDBPort", down_port);
  OpenCatalogue();
  // Built by hand instead of with StartEngine, because the signals have to be connected before
  // Start recognises the disc and begins the lookup.
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  // S_FALSE stands for "not finished yet"; the wait below ends when the signal delivers another
  // value.
  HRESULT result = S_FALSE;
  QObject::connect(engine_.get(), &CPlayerWnd::acquisitionFinished, [&](HRESULT hr) { result = hr; });
  int tips = 0;
  QObject::connect(engine_.get(), &CPlayerWnd::newDiscTip, [&](int) { ++tips; });
  ASSERT_TRUE(engine_->Start());
  ASSERT_TRUE(testing::SpinUntil([&] { return result != S_FALSE; }));
  EXPECT_EQ(result, vantrel::cddb::kConnectionError);
  const uint32_t id = DiscId();
  EXPECT_EQ(access_->GetString("Internet", "PendingLookups", ""), FormatDiscId(id));
  // Taken after the first failure, so the final comparison covers only the quiet retries.
  const size_t messages_before = messages_.messages.size();

  engine_->RetryOfflineLookups();  // still down: stays remembered, says nothing
  Idle();
  ASSERT_TRUE(testing::SpinUntil([&] { return access_->GetString("Internet", "PendingLookups", "") == FormatDiscId(id); }));

  TestServer server;
  ASSERT_TRUE(server.ok());
  // The engine keeps running and gets the new port through the catalogue settings.
  access_->SetInt("Internet", "CDDBPort", server.nativePort());
  bool done = false;
  QObject::connect(engine_.get(), &CPlayerWnd::offlineLookupDone, [&](uint32_t) { done = true; });
  // Read before the retry interval is shortened, so the tip from the successful retry cannot be
  // counted in already.
  const int tips_before = tips;
  engine_->setOfflineRetryInterval(20);
  ASSERT_TRUE(testing::SpinUntil([&] { return done; }));
  Idle();
  // Checks the stored record first and then the engine's own titles, which must have been reloaded
  // without a new insertion.
  EXPECT_EQ(store_->Disc(id, "Artist"), "Vantrel Ensemble");
  EXPECT_EQ(store_->DiscInt(id, "Update"), 1);
  EXPECT_EQ(engine_->disc().artist, "Vantrel Ensemble");
  EXPECT_EQ(tips, tips_before + 1);  // announced with the new-disc tip
  EXPECT_EQ(access_->GetString("Internet", "PendingLookups", ""), "");
  EXPECT_EQ(messages_.messages.size(), messages_before);  // no dialog, no message
}

TEST(PendingToc, RoundTripsAndRefusesDamagedText) {
  DiscTable table;
  table.track_count = 2;
  table.frame_offsets[0] = 150;
  table.frame_offsets[1] = 450;
  table.frame_offsets[2] = 900;
  table.disc_seconds = 12;
  // Only the first of the two tracks is audio, so the round trip also shows that the flags keep
  // their order.
  table.audio[0] = true;
  const std::string text = EncodePendingToc(table);
  // The disc id is passed beside the text, since it is not among the encoded values.
  auto back = DecodePendingToc(0x06000402, text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frame_offsets[2], 900);
  EXPECT_TRUE(back->audio[0]);
  EXPECT_FALSE(back->audio[1]);
  // In order: empty text, no tracks, one audio flag for two tracks, falling offsets, a track count
  // of 200 with too few numbers, a flag that is no digit, and no number at all.
  for (const char* bad : {"", "0 150 0 ", "2 150 450 900 12 1", "2 450 150 900 12 10", "200 1 2",
                          "2 150 450 900 12 1x", "x"}) {
    EXPECT_FALSE(DecodePendingToc(1, bad)) << bad;
  }
  // Junk, a zero id and the repeated id are dropped, the order of first appearance stays, and
  // upper-case hex digits are read too.
  EXPECT_EQ(ParsePendingIds("06000402 junk 06000402 00000000 11000C03"),
            (std::vector<uint32_t>{0x06000402, 0x11000c03}));
}

}  // namespace
}  // namespace tunebay
