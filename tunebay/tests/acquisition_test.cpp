// The engine's side of a lookup: the automatic start after recognition, the
// one-dialog rule, and storing what was fetched (with a stand-in fetch; the
// full road against the CDDB test server is in full_road_test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tunebay/tests/engine_fixture.h"
#include "tunelib/cddb/lookup.h"

namespace tunebay {
namespace {

namespace cddb = vantrel::cddb;

// SetUp meets the conditions for an automatic lookup before the engine exists: connecting is
// allowed and a mail address is set. The disc has two audio tracks and a data track, so both kinds
// pass through storing.
class Acquisition : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    store_->SetSetting("Internet\\AlwaysConnect", 1);
    store_->SetSetting("Mail\\EmailAddress", "me@example.org");
    WriteDisc("track silence 4\ntrack silence 3\ntrack data 5\n");
  }
  // The fetch function and the signal handler must be in place before Start(), whose first poll
  // can already begin a lookup.
  void StartWithFetch(FetchFunction fetch) {
    OpenCatalogue();
    engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
    engine_->setFetchFunction(std::move(fetch));
    QObject::connect(engine_.get(), &CPlayerWnd::acquisitionFinished, [this](HRESULT hr) {
      finished_ = true;
      result_ = hr;
    });
    ASSERT_TRUE(engine_->Start());
  }
  bool finished_ = false;
  // Starts as S_FALSE so that a later S_OK can only have come from the signal.
  HRESULT result_ = S_FALSE;
};

// Fails unless the mail address from SetUp arrives through the context's settings, so a result of
// S_OK also proves that the settings were passed on.
HRESULT FetchThreeTitles(cddb::LookupContext* context) {
  if (context->settings->GetString("Mail", "EmailAddress", "") != "me@example.org") return E_FAIL;
  context->disc.artist = "Vantrel Ensemble";
  context->disc.title = "Quiet";
  context->disc.category = "misc";
  context->disc.trackTitles = {"One", "Two", "Extras"};
  return S_OK;
}

TEST_F(Acquisition, ANewDiscIsLookedUpStoredAndItsTitlesReloaded) {
  StartWithFetch(FetchThreeTitles);
  ASSERT_NE(engine_->openDialog(), nullptr);  // started at the end of the first poll
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_; }));
  EXPECT_EQ(result_, S_OK);
  EXPECT_EQ(engine_->openDialog(), nullptr);
  // Changed records wait in the access layer's cache until a write-back, so the store is examined
  // only after idling.
  Idle();
  const uint32_t id = DiscId();
  EXPECT_EQ(store_->Disc(id, "Artist"), "Vantrel Ensemble");
  EXPECT_EQ(store_->Disc(id, "Track3"), "Extras");
  EXPECT_EQ(store_->DiscInt(id, "Update"), 1);
  EXPECT_EQ(store_->DiscInt(id, "1stTrackOffset"), 150);
  // Times are in CD frames, 75 to the second: 4 seconds of silence give 300.
  EXPECT_EQ(store_->DiscInt(id, "Time1"), 300);
  EXPECT_EQ(store_->DiscInt(id, "Time3"), -1);  // data track
  EXPECT_EQ(store_->DiscInt(id, "TrackCount"), 3);
  EXPECT_EQ(engine_->disc().title, "Quiet");
  EXPECT_EQ(engine_->disc().track_titles[0], "One");
  EXPECT_TRUE(messages_.messages.empty());

  // "Update" set: the same disc is never looked up automatically again.
  EjectAndPoll();
  LoadAndPoll();
  EXPECT_EQ(engine_->openDialog(), nullptr);
}

// The sheet takes the place of a dialog before Start(), so the automatic lookup finds one open and
// stays away. Acquire() then asks for that dialog to be raised instead of fetching. The counter is
// atomic because a fetch may run on a worker thread.
TEST_F(Acquisition, AnOpenDialogKeepsTheLookupFromStartingAndACommandRaisesIt) {
  QObject sheet;
  OpenCatalogue();
  std::atomic<int> fetches{0};
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  engine_->setFetchFunction([&](cddb::LookupContext*) { return ++fetches, S_OK; });
  engine_->setOpenDialog(&sheet);
  int raised = 0;
  QObject::connect(engine_.get(), &CPlayerWnd::raiseDialogRequested, [&] { ++raised; });
  ASSERT_TRUE(engine_->Start());
  EXPECT_EQ(engine_->openDialog(), &sheet);
  engine_->Acquire();
  EXPECT_EQ(raised, 1);
  Idle();
  EXPECT_EQ(fetches.load(), 0);
  // The engine outlives this local sheet and must not keep a pointer to it.
  engine_->setOpenDialog(nullptr);
}

TEST_F(Acquisition, AFailedLookupIsReportedAndStoresNothing) {
  StartWithFetch([](cddb::LookupContext*) { return cddb::kNoMatch; });
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_; }));
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"No match found on server."});
  Idle();
  EXPECT_EQ(store_->DiscInt(DiscId(), "Update"), -999999);
  EXPECT_EQ(engine_->disc().artist, "Artist");
}

// The fetch is held until the engine is gone, then still writes to its context, so the context has
// to outlive the engine.
TEST_F(Acquisition, ShutdownDuringALookupLeavesTheWorkerToFinishAlone) {
  std::atomic<bool> release{false};
  std::atomic<bool> returned{false};
  StartWithFetch([&](cddb::LookupContext* context) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    context->disc.artist = "late";
    returned = true;
    return S_OK;
  });
  ASSERT_NE(engine_->openDialog(), nullptr);
  const uint32_t id = DiscId();
  engine_.reset();  // deletes the open dialog, the runner
  release = true;
  // The fetch refers to flags on this stack, so the test may not end before it has set the second
  // one.
  ASSERT_TRUE(testing::SpinUntil([&] { return returned.load(); }));
  Idle();
  // Pushes out anything a late result might have left in the cache, so that the check below would
  // see it.
  access_->WriteBack();
  EXPECT_EQ(store_->Disc(id, "Artist"), "<missing>");
  EXPECT_FALSE(finished_);
}

}  // namespace
}  // namespace tunebay
