// The player's sound stream in a real sound server: a tunebay process plays
// into a private PulseAudio null sink through ALSA's pulse plugin, and the
// server's list of streams and a recording of the sink show what a person
// would hear and what the server has to mix.
#include "platform/cdaudio/position.h"
#include "platform/cdaudio/tests/pulse_server.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tests/player_process.h"

namespace tunebay {
namespace {

namespace cd = vantrel::cdaudio;
using cd::test::Frame;

// What went wrong with a recording of the pattern sectors [start, end), or ""
// when it holds each of their sample frames in order, nothing lost or added,
// except at most `repeat` frames heard twice where playing resumed after a
// pause: what a sound server has played when the stream goes is its estimate
// (it renders a few milliseconds ahead, and runs late on a busy machine), so
// the player resumes a little early rather than skip anything.
std::string CheckPattern(const std::vector<Frame>& got, int start, int end, long repeat) {
  if (got.empty()) return "nothing was recorded";
  auto sample = [](const Frame& f) {
    return static_cast<long>(static_cast<uint16_t>(f.left)) * cd::kSamplesPerSector + f.right;
  };
  const long first = long{start} * cd::kSamplesPerSector, last = long{end} * cd::kSamplesPerSector - 1;
  std::ostringstream why;
  if (sample(got.front()) != first) why << "starts at sample " << sample(got.front()) << ", not " << first << "; ";
  if (sample(got.back()) != last) why << "ends at sample " << sample(got.back()) << ", not " << last << "; ";
  int resumes = 0;
  for (size_t i = 1; i < got.size(); ++i) {
    const long before = sample(got[i - 1]), now = sample(got[i]);
    if (now == before + 1) continue;
    if (now <= before && before - now < repeat && resumes++ == 0) continue;
    why << "at frame " << i << ": sample " << now << " after " << before << "; ";
    if (why.str().size() > 400) break;
  }
  return why.str();
}

class PlayerOutputTest : public testing::PlayerProcessTest {
 protected:
  void SetUp() override {
    if (!server_.Missing().empty()) GTEST_SKIP() << server_.Missing();
    PlayerProcessTest::SetUp();
    setenv("VANTREL_CD_OUTPUT", "alsa:pulse", 1);
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
    access.SetInt("General", "AutoStart", 1);
    access.Close();
    // Two tracks of 2 s, played as one run of 300 sectors from 0:02:00.
    image_ = cd::test::WriteImage(folder_, "pattern", "track pattern 2\ntrack pattern 2\n");
  }

  cd::test::PulseServer server_;
};

TEST_F(PlayerOutputTest, TheStreamIsHeldOnlyWhilePlayingAndNoFrameIsLostOrOutOfOrder) {
  server_.StartRecording();
  StartPlayer({image_});
  ASSERT_TRUE(server_.WaitForStreams(1, std::chrono::seconds(3))) << "no stream while playing";
  ASSERT_TRUE(WaitForState(kStatePlaying));

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Remote(kRemotePlayPause), kStatePaused);
  EXPECT_TRUE(server_.WaitForStreams(0)) << "a stream is left after Pause";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Remote(kRemotePlayPause), kStatePlaying);
  EXPECT_TRUE(server_.WaitForStreams(1)) << "no stream after resuming";

  // The end of the disc: the last samples are heard, then the stream goes.
  ASSERT_TRUE(WaitForState(kStateIdle));
  EXPECT_TRUE(server_.WaitForStreams(0)) << "a stream is left after the end of the disc";
  // Every frame of the run in order, across the track boundary and the pause
  // (at most 40 ms heard twice there).
  EXPECT_EQ(CheckPattern(server_.StopRecording(), 150, 450, 1764), "");

  EXPECT_EQ(Remote(kRemotePlayPause), kStateIdle);  // the answer precedes the next poll
  EXPECT_TRUE(server_.WaitForStreams(1)) << "no stream after Play";
  EXPECT_TRUE(WaitForState(kStatePlaying));
  EXPECT_EQ(Remote(kRemoteStopEjectLoad), kStateIdle);
  EXPECT_TRUE(server_.WaitForStreams(0)) << "a stream is left after Stop";
}

}  // namespace
}  // namespace tunebay
