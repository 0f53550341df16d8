#include "platform/cdaudio/pcm_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "platform/cdaudio/tests/pulse_server.h"

namespace vantrel::cdaudio {
namespace {

// The WAV file is checked by a real reader of it: aplay.
TEST(WavSink, WritesAFileThatAplayAccepts) {
  test::TempFolder folder;
  const std::string path = folder.File("out.wav");
  {
    auto sink = MakeWavSink(path);
    std::vector<uint8_t> samples(588 * 4 * 10, 0);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(sink->Write(samples.data(), 588 * 10), S_OK);
    ASSERT_EQ(sink->Drain(), S_OK);
  }
  EXPECT_EQ(test::ReadWavFrames(path).size(), 5880u);
  const std::string command = "aplay -q -D null '" + path + "' 2>/dev/null";
  if (std::system("command -v aplay >/dev/null") != 0) GTEST_SKIP() << "aplay not installed";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(WavSink, AnUnwritablePathFailsTheWrite) {
  auto sink = MakeWavSink("/nonexistent-folder/out.wav");
  const uint8_t frame[4] = {};
  EXPECT_EQ(sink->Write(frame, 1), CDAUDIO_E_OUTPUT);
}

TEST(AlsaSink, PlaysIntoTheNullDeviceAndRefusesAnUnknownOne) {
  const std::vector<uint8_t> samples(588 * 4 * 20, 0);
  auto null_sink = MakeSinkFromSpec("null");
  EXPECT_EQ(null_sink->Write(samples.data(), 588 * 20), S_OK);
  EXPECT_EQ(null_sink->Drain(), S_OK);
  auto missing = MakeSinkFromSpec("alsa:no-such-pcm-device");
  EXPECT_EQ(missing->Write(samples.data(), 588), CDAUDIO_E_OUTPUT);
}

// Through a sound server: the stream exists from Prepare to Release; a write
// waiting for room in the two-second buffer wakes at once on Interrupt (a
// stop must not wait for the queue to play out); Prepare forgets it again,
// and Drain returns once everything was heard.
TEST(AlsaSink, HoldsAStreamFromPrepareToReleaseAndAnInterruptWakesAWaitingWrite) {
  test::PulseServer server;
  if (!server.Missing().empty()) GTEST_SKIP() << server.Missing();
  auto sink = MakeSinkFromSpec("alsa:pulse");
  EXPECT_EQ(server.Streams(), 0);
  ASSERT_EQ(sink->Prepare(), S_OK);
  EXPECT_EQ(server.Streams(), 1);

  const int ten_seconds = 44100 * 10;
  const std::vector<uint8_t> silence(static_cast<size_t>(ten_seconds) * 4, 0);
  HRESULT wrote = E_FAIL;
  std::thread writer([&] { wrote = sink->Write(silence.data(), ten_seconds); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sink->Interrupt();
  writer.join();
  EXPECT_EQ(wrote, S_FALSE);
  EXPECT_LT(sink->FramesHeard(), ten_seconds / 2);
  sink->Release();
  EXPECT_TRUE(server.WaitForStreams(0));

  ASSERT_EQ(sink->Prepare(), S_OK);
  EXPECT_EQ(sink->Write(silence.data(), 4410), S_OK);
  EXPECT_EQ(sink->Drain(), S_OK);
  EXPECT_EQ(sink->FramesHeard(), 4410);
  sink->Release();
  EXPECT_TRUE(server.WaitForStreams(0));
}

}  // namespace
}  // namespace vantrel::cdaudio
