#include "platform/cdaudio/pcm_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/tests/disc_fixture.h"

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

}  // namespace
}  // namespace vantrel::cdaudio
