// The engine driven for real: disc images in a virtual drive, the device
// playing by exact sector counts, the clock moved by hand.
#include <gtest/gtest.h>

#include <QObject>

#include "tunebay/fatal_exception.h"
#include "tunebay/tests/engine_fixture.h"

namespace tunebay {
namespace {

using testing::Tmsf;
namespace cd = vantrel::cdaudio;

constexpr char kTenShortTracks[] =
    "track silence 2\ntrack silence 2\ntrack silence 2\ntrack silence 2\ntrack silence 2\n"
    "track silence 2\ntrack silence 2\ntrack silence 2\ntrack silence 2\ntrack silence 2\n";
constexpr char kThreeTracks[] = "track silence 10\ntrack silence 10\ntrack silence 10\n";

class Engine : public testing::EngineFixture {
 protected:
  void SetPlayList(std::initializer_list<int> list) {
    const std::vector<int> values(list);
    ASSERT_EQ(access_->SetDiscIntList(DiscId(), "PlayList", static_cast<int>(values.size()), values.data()), S_OK);
    engine_->RebuildOrder();
  }
};

TEST_F(Engine, APlayListIsPlayedAsRunsOfConsecutiveTracks) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kTenShortTracks);
  StartEngine();
  ASSERT_EQ(engine_->state(), kStateIdle);
  SetPlayList({3, 4, 5, 9});
  engine_->PlayPlayListEntry(0);
  // One device play from track 4 to the end of track 6.
  EXPECT_EQ(engine_->rangeEnd(), Tmsf(6, 0, 2, 0));
  EXPECT_EQ(engine_->nextOrderPosition(), 3);
  EXPECT_EQ(DeviceStatus().position, Tmsf(4, 0, 0, 0));
  PlayFor(2 * 150 + 10);
  engine_->Poll();
  EXPECT_EQ(engine_->state(), kStatePlaying);
  EXPECT_EQ(engine_->lastPosition(), Tmsf(6, 0, 0, 10));
  PlayToEnd();
  // After the completion notice: track 10 to its end, then nothing.
  EXPECT_EQ(engine_->rangeEnd(), Tmsf(10, 0, 2, 0));
  EXPECT_EQ(engine_->nextOrderPosition(), -1);
  EXPECT_EQ(DeviceStatus().position, Tmsf(10, 0, 0, 0));
  PlayToEnd();
  EXPECT_EQ(engine_->state(), kStateIdle);
  EXPECT_EQ(DeviceStatus().mode, cd::kModeStopped);
}

// Entries naming tracks the disc does not have are left out of the order, so
// the valid ones still play, as one run up to the disc's last track.
TEST_F(Engine, AStalePlayListStillPlaysItsValidTracks) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kThreeTracks);
  StartEngine();
  SetPlayList({1, 2, 3, 4, 0});
  EXPECT_EQ(engine_->playOrderCount(), 3);
  engine_->PlayPlayListEntry(0);
  EXPECT_EQ(engine_->rangeEnd(), Tmsf(3, 0, 10, 0));
  EXPECT_EQ(DeviceStatus().mode, cd::kModePlaying);
  EXPECT_EQ(DeviceStatus().position, Tmsf(2, 0, 0, 0));
  PlayToEnd();
  EXPECT_EQ(DeviceStatus().position, Tmsf(1, 0, 0, 0));  // then the last valid entry
  PlayToEnd();
  EXPECT_EQ(engine_->state(), kStateIdle);
}

TEST_F(Engine, ContinuousPlayStartsTheOrderAgainAndEjectAtEndOpensTheDoor) {
  store_->SetSetting("General\\ContinuousPlay", 1);
  WriteDisc("track silence 1\ntrack silence 1\n");
  StartEngine();  // auto start: tracks 1 and 2 in one run
  EXPECT_EQ(engine_->rangeEnd(), Tmsf(2, 0, 1, 0));
  PlayToEnd();
  EXPECT_EQ(DeviceStatus().position, Tmsf(1, 0, 0, 0));
  EXPECT_EQ(engine_->state(), kStatePlaying);
  engine_->ToggleContinuous();  // no value of the disc's own: the general one flips
  EXPECT_EQ(access_->GetInt("General", "ContinuousPlay", 9), 0);
  access_->SetDiscInt(DiscId(), "EjectAtEnd", 1);
  PlayToEnd();
  EXPECT_EQ(engine_->state(), kStateNotReady);
  EXPECT_EQ(engine_->lastPosition(), 0u);
}

TEST_F(Engine, PreviousGoesBackOnlyInTheFirstThreeSecondsAndNextStopsAtTheEnd) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kThreeTracks);
  StartEngine();
  struct Case {
    int entry;
    int sectors;
    int continuous;
    int want_track;  // 0: stopped
  } cases[] = {
      {1, 3 * 75, 0, 1},  // 0:03 goes to the previous entry
      {1, 4 * 75, 0, 2},  // 0:04 restarts the current one
      {0, 2 * 75, 0, 0},  // 0:02 of the first entry stops
      {0, 2 * 75, 1, 3},  // ... or wraps with continuous play
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry * 1000 + c.sectors + c.continuous);
    access_->SetInt("General", "ContinuousPlay", c.continuous);
    engine_->PlayPlayListEntry(c.entry);
    PlayFor(c.sectors);
    engine_->Poll();
    engine_->Previous();
    EXPECT_TRUE(engine_->hoverBlocked());
    const auto status = DeviceStatus();
    if (c.want_track == 0) {
      EXPECT_EQ(status.mode, cd::kModeStopped);
    } else {
      EXPECT_EQ(status.mode, cd::kModePlaying);
      EXPECT_EQ(status.position, Tmsf(c.want_track, 0, 0, 0));
    }
  }
  access_->SetInt("General", "ContinuousPlay", 0);
  engine_->PlayPlayListEntry(2);
  engine_->Next();
  EXPECT_EQ(DeviceStatus().mode, cd::kModeStopped);
  engine_->Poll();
  EXPECT_FALSE(engine_->hoverBlocked());  // cleared by every poll
  EXPECT_EQ(engine_->state(), kStateIdle);
}

TEST_F(Engine, SkipStaysInsideTheTrack) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc("track silence 20\ntrack silence 20\n");
  StartEngine();
  engine_->PlayPlayListEntry(0);
  PlayFor(19 * 75);
  engine_->Poll();
  engine_->SkipForwards();  // 0:19 + 15 s: the track's last frame
  EXPECT_EQ(DeviceStatus().position, Tmsf(1, 0, 19, 74));
  engine_->PlayPlayListEntry(1);
  PlayFor(4 * 75 + 30);
  engine_->Poll();
  engine_->SkipBackwards();  // 0:04.30 - 15 s: the track's start
  EXPECT_EQ(DeviceStatus().position, Tmsf(2, 0, 0, 0));
  PlayFor(6 * 75);
  engine_->Poll();
  access_->SetInt("General", "SkipTime", 5);
  engine_->SkipForwards();
  EXPECT_EQ(DeviceStatus().position, Tmsf(2, 0, 11, 0));
}

TEST_F(Engine, APausedDiscIsRecalledWithinRecallHoursUnlessRandom) {
  WriteDisc(kThreeTracks);
  StartEngine();  // auto start
  PlayFor(5 * 75 + 10);
  engine_->Poll();
  engine_->PauseResume();
  ASSERT_EQ(engine_->state(), kStatePaused);
  const uint32_t paused = Tmsf(1, 0, 5, 10);
  EXPECT_EQ(engine_->pausedPosition(), paused);
  const uint32_t id = DiscId();

  EjectAndPoll();  // the disc leaves paused
  EXPECT_EQ(engine_->state(), kStateNotReady);
  EXPECT_EQ(store_->DiscInt(id, "Position"), static_cast<int>(paused));
  EXPECT_EQ(store_->DiscInt(id, "Status"), kStatePaused);
  EXPECT_EQ(store_->DiscInt(id, "TimeStamp"), static_cast<int>(clock_.TimeOfDay()));

  clock_.AdvanceHours(1.9);
  LoadAndPoll();  // within two hours: waits paused there
  EXPECT_EQ(engine_->state(), kStatePaused);
  EXPECT_EQ(engine_->pausedPosition(), paused);
  EXPECT_EQ(DeviceStatus().mode, cd::kModeStopped);
  EXPECT_EQ(store_->DiscInt(id, "Position"), 0);  // used once
  EXPECT_EQ(store_->DiscInt(id, "Status"), kStateIdle);
  engine_->PauseResume();
  EXPECT_EQ(DeviceStatus().position, paused);

  engine_->PauseResume();
  EjectAndPoll();
  clock_.AdvanceHours(2);
  LoadAndPoll();  // too old: auto start from the beginning
  EXPECT_EQ(DeviceStatus().mode, cd::kModePlaying);
  EXPECT_EQ(DeviceStatus().position, Tmsf(1, 0, 0, 0));

  engine_->Poll();
  engine_->PauseResume();
  EjectAndPoll();
  access_->SetDiscInt(id, "RandomPlay", 1);  // per disc
  LoadAndPoll();
  EXPECT_NE(engine_->state(), kStatePaused);
  EXPECT_EQ(cd::TmsfMinutes(DeviceStatus().position) + cd::TmsfSeconds(DeviceStatus().position), 0);

  // A disc playing when it leaves remembers the last polled position.
  PlayFor(3 * 75);
  engine_->Poll();
  const uint32_t last = engine_->lastPosition();
  EjectAndPoll();
  EXPECT_EQ(store_->DiscInt(id, "Position"), static_cast<int>(last));
  EXPECT_EQ(store_->DiscInt(id, "Status"), kStatePlaying);
}

// The first order built for an inserted disc already follows the disc's own
// "RandomPlay", whichever way it differs from the general one.
TEST_F(Engine, ADiscsOwnRandomPlayShapesItsFirstOrder) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kTenShortTracks);
  StartEngine();
  const uint32_t id = DiscId();
  const std::vector<int> disc_order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto order = [&] {
    return std::vector<int>(engine_->playOrder(), engine_->playOrder() + engine_->playOrderCount());
  };
  for (const int general : {0, 1}) {
    SCOPED_TRACE(general);
    store_->SetSetting("General\\RandomPlay", general);
    access_->SetDiscInt(id, "RandomPlay", !general);
    for (int insertion = 0; insertion < 3; ++insertion) {
      EjectAndPoll();
      clock_.AdvanceMs(1234);  // another seed for every shuffle
      LoadAndPoll();
      ASSERT_EQ(engine_->state(), kStateIdle);
      if (general) {
        EXPECT_EQ(order(), disc_order);
      } else {
        EXPECT_NE(order(), disc_order);
      }
    }
  }
}

TEST_F(Engine, ExitNoDiscCountsOnlyAfterADiscCameAndWentAndStopsForAnOpenDialog) {
  store_->SetSetting("General\\ExitNoDisc", 1);
  store_->SetSetting("General\\ExitNoDiscSecs", 60);
  store_->SetSetting("General\\AutoStart", 0);
  StartEngine();  // nothing in the drive
  for (int i = 0; i < 5; ++i) {
    clock_.AdvanceMs(3600 * 1000);
    engine_->TimedPoll();
  }
  EXPECT_EQ(quits_, 0);
  WriteDisc(kThreeTracks);
  LoadAndPoll();
  ASSERT_EQ(engine_->state(), kStateIdle);
  EXPECT_EQ(engine_->noDiscSince(), 0u);
  EjectAndPoll();
  EXPECT_EQ(engine_->noDiscSince(), clock_.TickCount());
  clock_.AdvanceMs(59 * 1000);
  engine_->TimedPoll();
  EXPECT_EQ(quits_, 0);

  QObject dialog;
  engine_->setOpenDialog(&dialog);
  clock_.AdvanceMs(1000);
  engine_->TimedPoll();  // time is up, but a dialog is open: counting stops
  EXPECT_EQ(quits_, 0);
  EXPECT_EQ(engine_->noDiscSince(), kNoDiscNotCounting);
  engine_->setOpenDialog(nullptr);
  clock_.AdvanceMs(3600 * 1000);
  engine_->TimedPoll();
  EXPECT_EQ(quits_, 0);

  LoadAndPoll();  // the next disc comes and goes
  EjectAndPoll();
  clock_.AdvanceMs(60 * 1000);
  engine_->TimedPoll();
  EXPECT_EQ(quits_, 1);
}

TEST_F(Engine, PlayRequestsAnswerForTheDriveTheOrderAndTheDisc) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kThreeTracks);
  StartEngine();
  SetPlayList({0, 2});
  EXPECT_EQ(engine_->PlayRequest(drive_ + 1, 0), kPlayRequestOtherDrive);
  EXPECT_EQ(engine_->PlayRequest(drive_, 1), kPlayRequestNotInOrder);
  EXPECT_EQ(engine_->PlayRequest(drive_, 2), kPlayRequestDone);
  EXPECT_EQ(DeviceStatus().position, Tmsf(3, 0, 0, 0));
  engine_->Poll();
  engine_->PauseResume();
  EXPECT_EQ(engine_->PlayRequest(drive_, -1), kPlayRequestDone);  // paused: resumes
  EXPECT_EQ(engine_->state(), kStatePlaying);
  engine_->Stop();
  EXPECT_EQ(engine_->PlayRequest(drive_, -1), kPlayRequestDone);  // idle: first play-list entry
  EXPECT_EQ(DeviceStatus().position, Tmsf(1, 0, 0, 0));
  EjectAndPoll();
  EXPECT_EQ(engine_->PlayRequest(drive_, 0), kPlayRequestNoDisc);
}

TEST_F(Engine, ARequestedTrackPlaysAtStartOrIsReported) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kThreeTracks);
  StartEngine(2);
  EXPECT_EQ(DeviceStatus().position, Tmsf(3, 0, 0, 0));
  engine_.reset();
  StartEngine(7);
  EXPECT_EQ(messages_.Ids(), std::vector<int>{kMsgTrackNotInPlayList});
}

TEST_F(Engine, ADataDiscIsAnEmptyDriveAndReleaseDeviceClosesTheDeviceAfterEachPoll) {
  store_->SetSetting("System\\ReleaseDevice", 1);
  WriteDisc("track data 5\n");
  StartEngine();
  EXPECT_EQ(engine_->state(), kStateNotReady);
  EXPECT_TRUE(engine_->hasDataTrack());
  EXPECT_FALSE(engine_->deviceOpen());
  engine_->Poll();  // opened again at the start, closed at the end
  EXPECT_FALSE(engine_->deviceOpen());
  EXPECT_TRUE(engine_->hasDataTrack());
  EXPECT_TRUE(messages_.messages.empty());
  // A mixed disc plays its audio tracks; the data track is left out.
  WriteDisc("track silence 2\ntrack silence 2\ntrack data 2\n");
  LoadAndPoll();
  EXPECT_EQ(engine_->state(), kStateIdle);  // auto start: playing from the next poll on
  engine_->Poll();
  EXPECT_EQ(engine_->state(), kStatePlaying);
  EXPECT_TRUE(engine_->deviceOpen());
  EXPECT_EQ(engine_->playOrderCount(), 2);
  EXPECT_EQ(engine_->rangeEnd(), Tmsf(2, 0, 2, 0));
}

// An image drive's door outlives the device: a released device and a new
// engine find the image ejected as it was left.
TEST_F(Engine, AnEjectedImageStaysOutWhenTheDeviceIsReleasedOrTheEngineEnds) {
  store_->SetSetting("System\\ReleaseDevice", 1);
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc(kThreeTracks);
  StartEngine();
  ASSERT_EQ(engine_->state(), kStateIdle);
  EjectAndPoll();
  EXPECT_FALSE(engine_->deviceOpen());
  for (int i = 0; i < 3; ++i) {
    engine_->TimedPoll();  // opens the device again each time
    EXPECT_EQ(engine_->state(), kStateNotReady);
  }
  LoadAndPoll();
  EXPECT_EQ(engine_->state(), kStateIdle);

  store_->SetSetting("General\\EjectOnExit", 1);
  engine_.reset();  // ends with the door open
  StartEngine();
  EXPECT_EQ(engine_->state(), kStateNotReady);
  LoadAndPoll();
  EXPECT_EQ(engine_->state(), kStateIdle);
}

TEST_F(Engine, AVanishedImageIsAnEmptyDrive) {
  WriteDisc(kThreeTracks);
  StartEngine();
  PlayFor(75);
  RemoveDisc();
  EjectAndPoll();
  LoadAndPoll();
  EXPECT_EQ(engine_->state(), kStateNotReady);
  engine_->Next();
  engine_->PauseResume();
  engine_->Poll();
  EXPECT_EQ(engine_->state(), kStateNotReady);
  WriteDisc(kThreeTracks);
  LoadAndPoll();
  engine_->Poll();
  EXPECT_EQ(engine_->state(), kStatePlaying);
}

TEST_F(Engine, TitlesComeFromTheRecordWithDefaultsAndTheTrackCountIsWritten) {
  WriteDisc(kThreeTracks);
  StartEngine();
  const uint32_t id = DiscId();
  EXPECT_EQ(engine_->disc().artist, "Artist");
  EXPECT_EQ(engine_->disc().title, "Title");
  EXPECT_EQ(engine_->disc().track_titles[2], "Track 03");
  EXPECT_EQ(store_->DiscInt(id, "TrackCount"), 3);
  EXPECT_NE(store_->DiscInt(id, "MciId"), -999999);
  access_->SetDiscString(id, "Artist", std::string(100, 'a'));
  access_->SetDiscString(id, "Track2", "Zwei");
  engine_->ReloadTitles();
  EXPECT_EQ(engine_->disc().artist, std::string(79, 'a'));
  EXPECT_EQ(engine_->disc().track_titles[1], "Zwei");
}

TEST_F(Engine, APollWithNothingNewTouchesNoRecord) {
  WriteDisc(kThreeTracks);
  StartEngine();
  Idle();
  ASSERT_FALSE(access_->HasOpenRecords());
  const int opens = store_->opens;
  for (int i = 0; i < 5; ++i) {
    PlayFor(75);
    engine_->TimedPoll();
  }
  EXPECT_EQ(store_->opens, opens);
  EXPECT_FALSE(access_->HasOpenRecords());
}

// Continuous play restarting the order, the end of every range and the polls
// after it read nothing from the catalogue, however quickly ranges end.
TEST_F(Engine, RangesEndingOneAfterAnotherTouchNoRecord) {
  store_->SetSetting("General\\ContinuousPlay", 1);
  WriteDisc("track silence 1\ntrack silence 1\n");
  StartEngine();
  Idle();
  ASSERT_FALSE(access_->HasOpenRecords());
  const int opens = store_->opens;
  for (int i = 0; i < 5; ++i) {
    PlayToEnd();
    Idle();
  }
  EXPECT_EQ(DeviceStatus().mode, cd::kModePlaying);  // round again
  EXPECT_EQ(store_->opens, opens);
  engine_->ToggleContinuous();  // the engine's own change holds at once
  PlayToEnd();
  EXPECT_EQ(engine_->state(), kStateIdle);
}

TEST_F(Engine, ShutdownRecordsWherePlayingStoppedAndClosesTheDevice) {
  WriteDisc(kThreeTracks);
  StartEngine();
  PlayFor(2 * 75);
  engine_->Poll();
  const uint32_t id = DiscId();
  engine_->Shutdown();
  access_->WriteBack();
  EXPECT_EQ(store_->DiscInt(id, "Position"), static_cast<int>(Tmsf(1, 0, 2, 0)));
  EXPECT_EQ(store_->DiscInt(id, "Status"), kStatePlaying);
  EXPECT_FALSE(engine_->deviceOpen());
  uint32_t mode = 0, position = 0, length = 0;
  EXPECT_TRUE(CdOpen(drive_) == S_OK);  // the device was given back
  CdGetStatus(&mode, &position, &length);
  EXPECT_EQ(mode, cd::kModeStopped);
  CdClose();
}

TEST_F(Engine, ACatalogueFailureWhileRunningShowsOneMessageAndEndsInOrder) {
  store_->SetSetting("General\\AutoStart", 0);
  StartEngine();  // empty drive
  int fatal_ends = 0;
  QObject::connect(engine_.get(), &CPlayerWnd::fatalEnd, [&] { ++fatal_ends; });
  WriteDisc(kThreeTracks);
  engine_->Load();
  store_->fail_disc_records = true;
  // The poll timer's next round recognises the disc and cannot have its record.
  ASSERT_TRUE(testing::SpinUntil([&] { return quits_ > 0; }, 4000));
  EXPECT_EQ(fatal_ends, 1);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_NE(messages_.messages[0].text.find("[Record "), std::string::npos);
  // The orderly end: shutdown and close run silently, the settings are saved.
  const int saves = store_->saves;
  engine_.reset();
  access_->Close();
  EXPECT_EQ(messages_.messages.size(), 1u);
  EXPECT_GE(store_->saves, saves);
  EXPECT_EQ(store_->live_records, 0);
}

TEST_F(Engine, AFailureInsideAnOperationThrowsToItsCaller) {
  WriteDisc(kThreeTracks);
  store_->fail_disc_records = true;
  OpenCatalogue();
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  EXPECT_THROW(engine_->Start(), CFatalException);
  EXPECT_EQ(messages_.messages.size(), 1u);
}

}  // namespace
}  // namespace tunebay
