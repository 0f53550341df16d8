// Real tunebay processes and their sound output: an output that cannot be
// opened is reported, a failing output costs the catalogue nothing, and the
// null output plays in real time.
#include "platform/cdaudio/position.h"
#include "tunebay/tests/player_process.h"

namespace tunebay {
namespace {

using testing::PlayerProcessTest;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(PlayerProcessTest, AnOutputThatCannotBeOpenedIsReportedOncePerCause) {
  setenv("VANTREL_CD_OUTPUT", "alsa:no-such-sound-device", 1);
  testing::Spawned& player = StartPlayer({image_});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Remote(4), 1);  // play: nothing starts
  const std::string log = Log(player);
  EXPECT_EQ(Count(log, "Cannot play the disc: the sound output cannot be opened"), 1u) << log;
  EXPECT_NE(log.find("VANTREL_CD_OUTPUT=null"), std::string::npos);
}

// An output that takes a whole disc at once (ALSA's null device without a
// pace) with continuous play: the disc goes round and round, and the
// catalogue is not opened for any of it.
TEST_F(PlayerProcessTest, ContinuousPlayOnAnInstantOutputLeavesTheCatalogueAlone) {
  CatalogueAccess access;
  ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
  access.SetInt("General", "ContinuousPlay", 1);
  access.SetInt("General", "AutoStart", 1);
  access.Close();
  setenv("VANTREL_CD_OUTPUT", "alsa:null", 1);
  setenv("REKKA_DEBUG", "1", 1);
  testing::Spawned& player = StartPlayer({image_});
  unsetenv("REKKA_DEBUG");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const size_t settled = Count(Log(player), "Database opened");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(Count(Log(player), "Database opened"), settled);
  int32_t state = -1;
  EXPECT_TRUE(Query(&state));
  EXPECT_EQ(state, 2);
}

// The null output without a sound device: the player plays the disc in real
// time, the first track for its length, then the second.
TEST_F(PlayerProcessTest, TheNullOutputPlaysTheFirstTrackForItsLengthThenTheSecond) {
  const std::string disc = vantrel::cdaudio::test::WriteImage(
      folder_, "short", "track silence 3\ntrack silence 3\ntrack silence 3\n");
  CatalogueAccess access;
  ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
  access.SetInt("General", "AutoStart", 1);
  access.Close();
  setenv("VANTREL_CD_OUTPUT", "null", 1);
  testing::Spawned& player = StartPlayer({disc});
  ASSERT_TRUE(WaitForState(2));
  const auto started = std::chrono::steady_clock::now();
  // Playing all through the first track and into the second.
  while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(4000)) {
    int32_t state = -1;
    ASSERT_TRUE(Query(&state));
    ASSERT_EQ(state, 2) << Log(player);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  kill(player.pid, SIGTERM);  // stopping on exit records where it played
  ASSERT_EQ(WaitExit(&player), 0) << Log(player);
  CatalogueAccess after;
  ASSERT_TRUE(after.Open(catalogue_, kOpenSilent));
  const std::vector<std::string> discs = after.ListValues("Position");
  ASSERT_EQ(discs.size(), 1u);
  const auto position = static_cast<uint32_t>(std::stoul(discs[0]));
  // Four seconds in: one second into the second track, give or take one.
  EXPECT_EQ(vantrel::cdaudio::TmsfTrack(position), 2);
  EXPECT_EQ(vantrel::cdaudio::TmsfMinutes(position), 0);
  EXPECT_LE(vantrel::cdaudio::TmsfSeconds(position), 2);
}

}  // namespace
}  // namespace tunebay
