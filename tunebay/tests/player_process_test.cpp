// Real tunebay processes: the single instance over the socket, second starts
// handing over their requests, remote control, bad requests, a stale socket,
// termination in order, and catalogues that are locked at start or while
// running.
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/cdaudio/position.h"
#include "tunebay/tests/player_process.h"
#include "tunelib/discid/disc_id.h"

namespace tunebay {
namespace {

namespace cd = vantrel::cdaudio;

// The id of the three-track disc of the fixture (30 s tracks from 0:02:00).
uint32_t FixtureDiscId() {
  const uint32_t positions[] = {cd::PackMsf(0, 2, 0), cd::PackMsf(0, 32, 0), cd::PackMsf(1, 2, 0),
                                cd::PackMsf(1, 32, 0)};
  return ComputeDiscId(3, positions);
}

using testing::PlayerProcessTest;

TEST_F(PlayerProcessTest, ASecondStartHandsItsRequestToTheFirstAndEnds) {
  testing::Spawned& first = StartPlayer({image_});
  int32_t state = -1;
  ASSERT_TRUE(Query(&state));
  EXPECT_EQ(state, 1);  // idle: auto start is off

  // The drive of the image is A: in the first player (no CD drives here).
  auto other = RunSecond({"B:\\TRACK01.CDA"});
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_NE(other.output.find("Tunebay is already playing using another CD-ROM drive"), std::string::npos)
      << other.output;
  auto missing = RunSecond({"a:\\track9.cda"});
  EXPECT_NE(missing.output.find("Specified track was not found in the current play list"), std::string::npos);
  auto plain = RunSecond({});
  EXPECT_NE(plain.output.find("Tunebay is already running!"), std::string::npos);
  auto autorun = RunSecond({"/autorun"});
  EXPECT_EQ(autorun.exit_code, 0);
  EXPECT_EQ(autorun.output, "");

  auto track = RunSecond({"a:\\track02.cda"});
  EXPECT_EQ(track.output, "");
  EXPECT_TRUE(WaitForState(2));
  // The image named by its path is the same drive; playing, it goes on.
  auto by_path = RunSecond({image_});
  EXPECT_EQ(by_path.output, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(first.pid, SIGTERM);
  EXPECT_EQ(WaitExit(&first), 0) << Log(first);
  // Stopped on exit: the position is remembered, in track 3.
  const uint32_t position = static_cast<uint32_t>(DiscField(FixtureDiscId(), "Position", 0));
  EXPECT_EQ(cd::TmsfTrack(position), 2);
  EXPECT_EQ(DiscField(FixtureDiscId(), "Status", 0), 2);
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

TEST_F(PlayerProcessTest, RemoteControlAndGarbageOnTheSocket) {
  StartPlayer({image_});
  const std::string tunetool = TUNETOOL_PATH;
  auto play = vantrel::testing::RunProcess({tunetool, "remote", "play"});
  EXPECT_EQ(play.exit_code, 0) << play.output;
  EXPECT_TRUE(WaitForState(2));
  auto state = vantrel::testing::RunProcess({tunetool, "remote", "state"});
  EXPECT_EQ(state.output, "Playing\n");
  EXPECT_EQ(Remote(4), 3);  // pause
  EXPECT_EQ(Remote(4), 2);  // resume
  EXPECT_EQ(Remote(3), 1);  // stop
  Remote(3);                // idle: eject
  EXPECT_TRUE(WaitForState(0));
  int32_t now = -1;

  // Garbage, a frame with an unknown message and a huge path: each
  // connection is dropped, the player carries on.
  const std::string junk[] = {"hello player, play something\n", std::string("TBAY\x07\0\0\0", 8) + std::string(12, '\0'),
                              std::string("TBAY\x39\x04\0\0", 8) + std::string(8, '\0') + "\xff\xff\xff\x7f"};
  for (const std::string& bytes : junk) {
    int fd = -1;
    ASSERT_EQ(instance::ConnectToPlayer(socket_, &fd), instance::Connected::kYes);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char reply[8];
    EXPECT_LE(recv(fd, reply, sizeof reply, 0), 0);  // closed without an answer
    close(fd);
  }
  EXPECT_TRUE(Query(&now));
  auto usage = vantrel::testing::RunProcess({tunetool, "remote", "dance"});
  EXPECT_EQ(usage.exit_code, 2);
}

TEST_F(PlayerProcessTest, AStaleSocketOfACrashedPlayerIsReplaced) {
  testing::Spawned& crashed = StartPlayer({image_});
  kill(crashed.pid, SIGKILL);
  WaitExit(&crashed);
  ASSERT_TRUE(std::filesystem::exists(socket_));  // left behind
  auto none = vantrel::testing::RunProcess({TUNETOOL_PATH, "remote", "state"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.output.find("no player is running"), std::string::npos);
  StartPlayer({image_});
  int32_t state = -1;
  EXPECT_TRUE(Query(&state));
  EXPECT_EQ(state, 1);
}

TEST_F(PlayerProcessTest, ALockedCatalogueAtStartUpEndsThePlayer) {
  const int fd = open(catalogue_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto result = RunSecond({"/nologo", "/db:" + catalogue_, image_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("Could not open database:\n" + catalogue_), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(socket_));
  auto garbage = folder_.File("garbage.rkc");
  std::ofstream(garbage) << "not a catalogue at all";
  result = RunSecond({"/nologo", "/db:" + garbage, image_});
  EXPECT_EQ(result.exit_code, 1);
  close(fd);
}

TEST_F(PlayerProcessTest, ACatalogueLockedWhileRunningEndsThePlayerInOrderWithOneMessage) {
  testing::Spawned& player = StartPlayer({image_});
  const int fd = open(catalogue_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // Ejecting stores the disc's position at the next write-back, which cannot
  // reach the locked file: the player says so once and ends.
  Remote(3);  // idle: eject
  EXPECT_EQ(WaitExit(&player), 1) << Log(player);
  close(fd);
  const std::string log = Log(player);
  char record[32];
  std::snprintf(record, sizeof record, " [Record %08x]", FixtureDiscId());
  EXPECT_EQ(log.find("Fatal error opening database file:\n" + catalogue_ + record),
            log.find("Fatal error")) << log;
  EXPECT_NE(log.find("Fatal error"), std::string::npos) << log;
  EXPECT_EQ(log.find("Fatal error", log.find("Fatal error") + 1), std::string::npos);  // once
  EXPECT_FALSE(std::filesystem::exists(socket_));
  // The catalogue is whole: what the player stored before is there.
  EXPECT_EQ(DiscField(FixtureDiscId(), "TrackCount", 0), 3);
}

}  // namespace
}  // namespace tunebay
