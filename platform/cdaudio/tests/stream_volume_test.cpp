/*
 * Checks how a stream volume scales CD samples, first by calling ApplyVolume on single frames,
 * then by playing a generated disc into a WAV file. The playing tests read the file back and
 * compare it frame by frame with the disc's pattern, so a wrong sample, a lost sector or a late
 * volume change shows as a mismatch. One drives a device directly, with a pacer that holds it
 * still while the volume changes; the other goes through the process-wide DeviceManager.
 */
#include "platform/cdaudio/stream_volume.h"

#include <gtest/gtest.h>

#include "platform/cdaudio/cd_device.h"
#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/tests/disc_fixture.h"

namespace vantrel::cdaudio {
namespace {

using test::Frame;

// ApplyVolume works in place on raw bytes, so the frame is packed low byte first, left before
// right, and read back the same way. The cast to int16_t restores the sign: bytes 0x00 and 0x80
// join to 0x8000, which becomes -32768.
Frame Scaled(const StreamVolume& volume, Frame in) {
  uint8_t bytes[4] = {static_cast<uint8_t>(in.left & 0xFF), static_cast<uint8_t>((in.left >> 8) & 0xFF),
                      static_cast<uint8_t>(in.right & 0xFF), static_cast<uint8_t>((in.right >> 8) & 0xFF)};
  ApplyVolume(volume, bytes, 1);
  return {static_cast<int16_t>(bytes[0] | bytes[1] << 8), static_cast<int16_t>(bytes[2] | bytes[3] << 8)};
}

TEST(StreamVolume, ScalesEachChannelOnTheMixerScale) {
  // In the row with 32768 and 16384, -32768 * 32768 / 65535 is about -16384.25 and must give
  // -16384, where rounding down would give -16385.
  struct Case {
    int left, right;
    Frame in, out;
  } cases[] = {
      {65535, 65535, {-32768, 32767}, {-32768, 32767}},  // full: the disc's own samples
      {0, 65535, {-32768, 32767}, {0, 32767}},
      {32768, 16384, {-32768, 32767}, {-16384, 8191}},    // toward zero, never past it
      {-5, 70000, {1000, -1000}, {0, -1000}},            // clamped into 0..65535
  };
  for (const Case& c : cases) {
    StreamVolume volume;
    volume.Set(c.left, c.right);
    EXPECT_EQ(Scaled(volume, c.in), c.out) << c.left << "/" << c.right;
  }
}

// The device's samples reach a WAV file through the volume, which may change
// while a range plays.
TEST(StreamVolume, ADevicePlaysThroughItAndAChangeTakesHoldAtTheNextBlock) {
  test::TempFolder folder;
  const std::string wav = folder.File("out.wav");
  auto volume = std::make_shared<StreamVolume>();
  volume->Set(0, 65535);
  auto pacer = std::make_shared<StepPacer>();
  NoticeQueue notices;
  {
    CdAudioDevice device(1, OpenImageMedium(test::WriteImage(folder, "disc", "track pattern 1\n"), {}),
                         WithStreamVolume(MakeWavSink(wav), volume), pacer);
    ASSERT_EQ(device.Play(PackTmsf(1, 0, 0, 0), std::nullopt, &notices), S_OK);
    pacer->Allow(10);
    ASSERT_TRUE(pacer->WaitUntilWaiting());
    // The device is waiting for its next step, so the change falls exactly between the tenth and
    // the eleventh sector; without the wait the boundary would vary from run to run.
    volume->Set(65535, 65535);
    // Far more steps than the 65 sectors left of 75, so the pacer no longer holds the device back.
    pacer->Allow(1000);
    ASSERT_TRUE(notices.WaitFor(std::chrono::seconds(20)));
  }
  const std::vector<Frame> got = test::ReadWavFrames(wav);
  const std::vector<Frame> disc = test::PatternFrames(150, 225);
  ASSERT_EQ(got.size(), disc.size());
  const size_t changed = 10 * kSamplesPerSector;
  for (size_t i = 0; i < got.size(); ++i) {
    const Frame want = i < changed ? Frame{0, disc[i].right} : disc[i];
    ASSERT_EQ(got[i], want) << "frame " << i;
  }
}

// Whatever output the process plays to, the devices it opens apply the
// player's volume.
TEST(StreamVolume, EveryDeviceOfTheProcessPlaysThroughIt) {
  test::TempFolder folder;
  const std::string wav = folder.File("out.wav");
  DeviceManager& manager = DeviceManager::Instance();
  OutputConfig output;
  output.make_sink = [wav] { return MakeWavSink(wav); };
  manager.SetOutput(output);
  const int drive = *manager.drives().AddImage(test::WriteImage(folder, "disc", "track pattern 0:0:37\n"));
  manager.volume().Set(65535, 0);
  uint32_t id = 0;
  // The drive index becomes a letter: 0 opens "A:", 2 opens "C:".
  ASSERT_EQ(manager.Open(std::string(1, static_cast<char>('A' + drive)) + ":", &id), S_OK);
  NoticeQueue notices;
  ASSERT_EQ(manager.Find(id)->Play(PackTmsf(1, 0, 0, 0), std::nullopt, &notices), S_OK);
  ASSERT_TRUE(notices.WaitFor(std::chrono::seconds(20)));
  ASSERT_EQ(manager.Close(id), S_OK);
  // The manager outlives this test, so volume, images and output are put back for whatever runs
  // next in the process.
  manager.volume().Set(kFullVolume, kFullVolume);
  manager.drives().RemoveImages();
  manager.SetOutput(OutputFromEnvironment());

  const std::vector<Frame> got = test::ReadWavFrames(wav);
  const std::vector<Frame> disc = test::PatternFrames(150, 150 + 37);
  ASSERT_EQ(got.size(), disc.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], (Frame{disc[i].left, 0})) << "frame " << i;
}

}  // namespace
}  // namespace vantrel::cdaudio
