#include "platform/cdaudio/cd_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/tests/disc_fixture.h"

namespace vantrel::cdaudio {
namespace {

using test::Frame;
using test::PatternFrames;
using test::ReadWavFrames;

// Three pattern tracks (2 s, 1.5 s, 1 s) and a data track: 150, 300, 412, 487.
constexpr const char* kMixedPattern =
    "track pattern 2\ntrack pattern 1.5\ntrack pattern 1\ntrack data 1\n";
constexpr int kT1 = 150, kT2 = 300, kT3 = 412, kData = 487, kLeadout = 562;

std::vector<Notice> WaitForNotices(NoticeQueue& queue, size_t count) {
  std::vector<Notice> got;
  while (got.size() < count && queue.WaitFor(std::chrono::seconds(20))) {
    queue.Drain([&](const Notice& n) { got.push_back(n); });
  }
  return got;
}

std::string ReaderName(const ::testing::TestParamInfo<bool>& reader) {
  return reader.param ? "Paranoia" : "Direct";
}

std::vector<uint32_t> Codes(const std::vector<Notice>& notices) {
  std::vector<uint32_t> codes;
  for (const Notice& n : notices) codes.push_back(n.code);
  return codes;
}

class CdDeviceTest : public ::testing::Test {
 protected:
  void Open(const std::string& description, bool paranoia = false) {
    cue_ = test::WriteImage(folder_, "disc", description);
    OpenCue(cue_, paranoia);
  }
  void OpenCue(const std::string& cue, bool paranoia = false) {
    MediumOptions options;
    options.paranoia = paranoia;
    device_ = std::make_unique<CdAudioDevice>(7, OpenImageMedium(cue, options), MakeWavSink(wav_), pacer_);
  }
  // Closing the device finishes the WAV file.
  std::vector<Frame> CloseAndReadOutput() {
    device_.reset();
    return ReadWavFrames(wav_);
  }
  uint32_t Mode() {
    uint32_t mode = 0;
    EXPECT_EQ(device_->GetMode(&mode), S_OK);
    return mode;
  }
  uint32_t Position() {
    uint32_t position = 0;
    EXPECT_EQ(device_->GetPosition(&position), S_OK);
    return position;
  }

  test::TempFolder folder_;
  std::string wav_ = folder_.File("out.wav");
  std::string cue_;
  std::shared_ptr<StepPacer> pacer_ = std::make_shared<StepPacer>();
  std::unique_ptr<CdAudioDevice> device_;
  NoticeQueue notices_;
};

TEST_F(CdDeviceTest, ReportsTheTableOfContentsOfAMixedDisc) {
  Open(kMixedPattern);
  int count = 0;
  ASSERT_EQ(device_->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(device_->SetTimeFormat(TimeFormat::kMsf), S_OK);
  const int starts[] = {kT1, kT2, kT3, kData};
  for (int t = 1; t <= 4; ++t) {
    uint32_t position = 0, type = 0;
    ASSERT_EQ(device_->GetTrackPosition(t, &position), S_OK);
    EXPECT_EQ(position, FramesToMsf(starts[t - 1])) << t;
    ASSERT_EQ(device_->GetTrackType(t, &type), S_OK);
    EXPECT_EQ(type, t == 4 ? kTrackOther : kTrackAudio) << t;
  }
  EXPECT_EQ(device_->GetTrackPosition(1, nullptr), E_POINTER);
  uint32_t length = 0;
  ASSERT_EQ(device_->GetTrackLength(4, &length), S_OK);
  EXPECT_EQ(length, FramesToMsf(kLeadout - kData));
  ASSERT_EQ(device_->GetLength(&length), S_OK);
  EXPECT_EQ(length, FramesToMsf(kLeadout - kT1));
  EXPECT_EQ(device_->GetTrackLength(5, &length), CDAUDIO_E_OUT_OF_RANGE);

  // TMSF: tracks start at their own 0:00:00; a fresh disc stands at track 1.
  ASSERT_EQ(device_->SetTimeFormat(TimeFormat::kTmsf), S_OK);
  uint32_t position = 0;
  ASSERT_EQ(device_->GetTrackPosition(3, &position), S_OK);
  EXPECT_EQ(position, PackTmsf(3, 0, 0, 0));
  EXPECT_EQ(Position(), PackTmsf(1, 0, 0, 0));
  EXPECT_EQ(Mode(), kModeStopped);

  std::string identity;
  ASSERT_EQ(device_->GetIdentity(&identity), S_OK);
  // Sum of the packed MSF starts 0:02:00, 0:04:00, 0:05:37 and 0:06:37.
  EXPECT_EQ(identity, std::to_string(0x200 + 0x400 + 0x525 + 0x625));
}

// Every frame of a played range reaches the output once and in order, through
// either reader; the notice comes only after the last one.
class PlayedRangeTest : public CdDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayedRangeTest, OutputHoldsExactlyTheRangeFrameByFrame) {
  Open(kMixedPattern, GetParam());
  // From 0:00:30 into track 1 to the end of track 2 given as track 2 + its length.
  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 30), PackTmsf(2, 0, 1, 37), &notices_), S_OK);
  EXPECT_EQ(Mode(), kModePlaying);
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  EXPECT_EQ(Mode(), kModeStopped);
  EXPECT_EQ(Position(), PackTmsf(3, 0, 0, 0));  // the end of track 2 is where track 3 begins
  const std::vector<Frame> got = CloseAndReadOutput();
  EXPECT_EQ(got.size(), static_cast<size_t>(kT3 - (kT1 + 30)) * kSamplesPerSector);
  EXPECT_EQ(test::FirstDifference(got, PatternFrames(kT1 + 30, kT3)), -1);
}

INSTANTIATE_TEST_SUITE_P(Readers, PlayedRangeTest, ::testing::Values(false, true),
                         ReaderName);

TEST_F(CdDeviceTest, PauseAndResumeContinueWhereTheSoundStopped) {
  Open(kMixedPattern);
  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 0), std::nullopt, &notices_), S_OK);
  pacer_->Allow(40);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  EXPECT_EQ(Position(), PackTmsf(1, 0, 0, 40));
  // Pause: remember the position, stop.
  const uint32_t paused_at = Position();
  ASSERT_EQ(device_->Stop(nullptr), S_OK);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeAborted});
  EXPECT_EQ(Mode(), kModeStopped);
  EXPECT_EQ(Position(), paused_at);
  // Resume from the remembered position, on to the end of the track.
  ASSERT_EQ(device_->Play(paused_at, PackTmsf(1, 0, 2, 0), &notices_), S_OK);
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  EXPECT_EQ(test::FirstDifference(CloseAndReadOutput(), PatternFrames(kT1, kT2)), -1);
}

// An output that still holds `lag` frames of what it was given, as a sound
// server does, and tells whether its stream is open.
class LaggingSink : public PcmSink {
 public:
  LaggingSink(std::unique_ptr<PcmSink> inner, int lag) : inner_(std::move(inner)), lag_(lag) {}
  HRESULT Prepare() override {
    open_ = true;
    return inner_->Prepare();
  }
  HRESULT Write(const uint8_t* samples, int frames) override { return inner_->Write(samples, frames); }
  HRESULT Drain() override { return inner_->Drain(); }
  void Release() override {
    open_ = false;
    inner_->Release();
  }
  int64_t FramesHeard() override { return std::max<int64_t>(0, inner_->FramesHeard() - lag_); }
  bool open() const { return open_; }

 private:
  std::unique_ptr<PcmSink> inner_;
  const int lag_;
  std::atomic<bool> open_{false};
};

// The stream is held only while a range plays. A pause (position, then stop)
// that lands inside a sector resumes at that very sample: the file gets what
// the lagging output had not played yet once more, from exactly there on.
TEST_F(CdDeviceTest, TheStreamIsReleasedWhenPlayingEndsAndAResumeStartsAtTheStoppedSample) {
  cue_ = test::WriteImage(folder_, "disc", kMixedPattern);
  constexpr int kLag = 1000;  // one sector and 412 frames
  auto sink = std::make_unique<LaggingSink>(MakeWavSink(wav_), kLag);
  LaggingSink* output = sink.get();
  device_ = std::make_unique<CdAudioDevice>(7, OpenImageMedium(cue_, {}), std::move(sink), pacer_);

  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 0), PackTmsf(1, 0, 2, 0), &notices_), S_OK);
  EXPECT_TRUE(output->open());
  pacer_->Allow(40);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  const uint32_t paused_at = Position();
  EXPECT_EQ(paused_at, PackTmsf(1, 0, 0, 38));  // 40 sectors less 1000 frames, whole sectors
  ASSERT_EQ(device_->Stop(nullptr), S_OK);
  EXPECT_FALSE(output->open());
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeAborted});

  ASSERT_EQ(device_->Play(paused_at, PackTmsf(1, 0, 2, 0), &notices_), S_OK);
  EXPECT_TRUE(output->open());
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  EXPECT_FALSE(output->open());  // drained and released before the notice

  std::vector<Frame> want = PatternFrames(kT1, kT1 + 40);
  const std::vector<Frame> rest = PatternFrames(kT1, kT2);
  want.insert(want.end(), rest.begin() + (40 * kSamplesPerSector - kLag), rest.end());
  EXPECT_EQ(test::FirstDifference(CloseAndReadOutput(), want), -1);
}

TEST_F(CdDeviceTest, PlayWithoutFromOrToGoesOnToTheEndOfTheAudio) {
  Open(kMixedPattern);
  ASSERT_EQ(device_->Play(PackTmsf(2, 0, 1, 0), std::nullopt, nullptr), S_OK);
  pacer_->Allow(10);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  ASSERT_EQ(device_->Stop(nullptr), S_OK);
  // Neither from nor to: from where it stands to the end; the data track ends it.
  ASSERT_EQ(device_->Play(std::nullopt, std::nullopt, &notices_), S_OK);
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  EXPECT_EQ(Position(), PackTmsf(4, 0, 0, 0));
  EXPECT_EQ(test::FirstDifference(CloseAndReadOutput(), PatternFrames(kT2 + 75, kData)), -1);
}

TEST_F(CdDeviceTest, ANewRangeSupersedesThePendingOne) {
  Open(kMixedPattern);
  NoticeQueue first;
  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 0), PackTmsf(2, 0, 0, 0), &first), S_OK);
  pacer_->Allow(5);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  ASSERT_EQ(device_->Play(PackTmsf(3, 0, 0, 0), PackTmsf(3, 0, 0, 20), &notices_), S_OK);
  EXPECT_EQ(Codes(WaitForNotices(first, 1)), std::vector<uint32_t>{kNoticeSuperseded});
  pacer_->Allow(100000);
  const std::vector<Notice> second = WaitForNotices(notices_, 1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].code, kNoticeSuccessful);
  EXPECT_EQ(second[0].device_id, 7u);
  std::vector<Frame> want = PatternFrames(kT1, kT1 + 5);
  const std::vector<Frame> tail = PatternFrames(kT3, kT3 + 20);
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(test::FirstDifference(CloseAndReadOutput(), want), -1);
}

TEST_F(CdDeviceTest, RefusesRangesOutsideTheAudio) {
  Open(kMixedPattern);
  struct Case {
    std::optional<uint32_t> from, to;
    HRESULT want;
  } cases[] = {
      {PackTmsf(4, 0, 0, 0), std::nullopt, CDAUDIO_E_NOT_AUDIO},          // in the data track
      {PackTmsf(0, 0, 0, 0), std::nullopt, CDAUDIO_E_OUT_OF_RANGE},       // no track 0
      {PackTmsf(5, 0, 0, 0), std::nullopt, CDAUDIO_E_OUT_OF_RANGE},       // past the last track
      {PackTmsf(1, 0, 0, 75), std::nullopt, CDAUDIO_E_OUT_OF_RANGE},      // frame 75
      {PackTmsf(2, 0, 0, 0), PackTmsf(1, 0, 1, 0), CDAUDIO_E_OUT_OF_RANGE},  // backwards
      {PackTmsf(1, 0, 0, 0), PackTmsf(4, 0, 2, 0), CDAUDIO_E_OUT_OF_RANGE},  // past the lead-out
  };
  for (const Case& c : cases) EXPECT_EQ(device_->Play(c.from, c.to, &notices_), c.want);
  EXPECT_EQ(Mode(), kModeStopped);
  EXPECT_FALSE(notices_.WaitFor(std::chrono::milliseconds(0)));
}

TEST_F(CdDeviceTest, PlayingWithoutASoundOutputFailsAtOnce) {
  cue_ = test::WriteImage(folder_, "disc", kMixedPattern);
  device_ = std::make_unique<CdAudioDevice>(7, OpenImageMedium(cue_, {}), MakeAlsaSink("no-such-pcm"), pacer_);
  EXPECT_EQ(device_->Play(std::nullopt, std::nullopt, &notices_), CDAUDIO_E_OUTPUT);
  EXPECT_EQ(Mode(), kModeStopped);
  EXPECT_FALSE(notices_.WaitFor(std::chrono::milliseconds(0)));
}

TEST_F(CdDeviceTest, OpeningTheDoorRemovesTheDiscAndClosingItReadsTheImageAgain) {
  Open(kMixedPattern);
  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 0), std::nullopt, &notices_), S_OK);
  pacer_->Allow(3);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  NoticeQueue door;
  ASSERT_EQ(device_->OpenDoor(&door), S_OK);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeAborted});
  EXPECT_EQ(Codes(WaitForNotices(door, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  EXPECT_EQ(Mode(), kModeDoorOpen);
  uint32_t position = 0x12345678;
  EXPECT_EQ(device_->GetPosition(&position), CDAUDIO_E_DOOR_OPEN);
  EXPECT_EQ(position, 0x12345678u);
  EXPECT_EQ(device_->Play(std::nullopt, std::nullopt, nullptr), CDAUDIO_E_DOOR_OPEN);

  // Another disc goes in while the door is open.
  test::WriteImage(folder_, "disc", "track pattern 1\ntrack pattern 1\n");
  ASSERT_EQ(device_->CloseDoor(nullptr), S_OK);
  EXPECT_EQ(Mode(), kModeStopped);
  int count = 0;
  ASSERT_EQ(device_->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Position(), PackTmsf(1, 0, 0, 0));
}

TEST_F(CdDeviceTest, DamagedImagesLeaveTheDriveNotReadyWithAClearCode) {
  const std::string good = test::WriteImage(folder_, "good", "track pattern 1\n");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder_.File(name), std::ios::binary) << text;
    return folder_.File(name);
  };
  std::filesystem::copy_file(folder_.File("good.bin"), folder_.File("empty.bin"));
  std::filesystem::resize_file(folder_.File("empty.bin"), 0);
  struct Case {
    std::string cue;
    HRESULT want;
  } cases[] = {
      {folder_.File("absent.cue"), CDAUDIO_E_IMAGE_MISSING},
      {write("nobin.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"),
       CDAUDIO_E_IMAGE_MISSING},
      {write("garbage.cue", std::string("\x01\xff TRACK 99 INDEX zz\n", 20)), CDAUDIO_E_BAD_IMAGE},
      {write("empty.cue", "FILE \"empty.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"),
       CDAUDIO_E_BAD_TOC},
      {write("beyond.cue",
             "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
             "  TRACK 02 AUDIO\n    INDEX 01 00:09:00\n"),
       CDAUDIO_E_BAD_IMAGE},
      {write("notadisc.txt", "hello"), CDAUDIO_E_BAD_IMAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cue);
    OpenCue(c.cue);
    EXPECT_EQ(Mode(), kModeNotReady);
    int count = 0;
    EXPECT_EQ(device_->GetTrackCount(&count), c.want);
    EXPECT_EQ(device_->Play(std::nullopt, std::nullopt, &notices_), c.want);
  }
}

// A medium whose reader fails on a stretch of sectors, the way a scratched
// disc or a pulled-out drive does, with silence for what it cannot read.
class FaultyMedium : public Medium {
 public:
  FaultyMedium(std::unique_ptr<Medium> inner, int bad_from, int bad_to)
      : inner_(std::move(inner)), bad_from_(bad_from), bad_to_(bad_to) {}
  std::string Path() const override { return inner_->Path(); }
  MediumState Probe() override {
    ++probes;
    return gone_ ? MediumState::kNoDisc : inner_->Probe();
  }
  HRESULT LastError() const override { return gone_ ? CDAUDIO_E_DEVICE_GONE : inner_->LastError(); }
  const DiscToc& Toc() const override { return inner_->Toc(); }
  std::unique_ptr<AudioReader> OpenReader() override {
    return std::make_unique<Reader>(inner_->OpenReader(), this);
  }
  HRESULT OpenDoor() override { return inner_->OpenDoor(); }
  HRESULT CloseDoor() override { return inner_->CloseDoor(); }

  int probes = 0;  // looks at the drive (a real drive's are ioctls)

 private:
  class Reader : public AudioReader {
   public:
    Reader(std::unique_ptr<AudioReader> inner, FaultyMedium* medium) : inner_(std::move(inner)), medium_(medium) {}
    HRESULT Seek(int address) override {
      next_ = address;
      return inner_->Seek(address);
    }
    HRESULT Next(uint8_t* sector) override {
      const int address = next_++;
      const HRESULT hr = inner_->Next(sector);
      if (address < medium_->bad_from_ || address >= medium_->bad_to_) return hr;
      if (medium_->bad_to_ == INT32_MAX) medium_->gone_ = true;
      std::memset(sector, 0, kSectorBytes);
      return CDAUDIO_E_READ;
    }

   private:
    std::unique_ptr<AudioReader> inner_;
    FaultyMedium* medium_;
    int next_ = 0;
  };

  std::unique_ptr<Medium> inner_;
  int bad_from_, bad_to_;
  std::atomic<bool> gone_{false};
};

// A poll asks mode, position and length every second: one look at the drive
// answers all three, and they agree with the single questions.
TEST_F(CdDeviceTest, TheStatusOfAPollIsOneLookAtTheDrive) {
  cue_ = test::WriteImage(folder_, "disc", kMixedPattern);
  auto medium = std::make_unique<FaultyMedium>(OpenImageMedium(cue_, {}), 0, 0);
  FaultyMedium* drive = medium.get();
  device_ = std::make_unique<CdAudioDevice>(7, std::move(medium), MakeWavSink(wav_), pacer_);
  uint32_t mode = 0, position = 0, length = 0;
  ASSERT_EQ(device_->GetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(drive->probes, 1);
  EXPECT_EQ(mode, kModeStopped);
  EXPECT_EQ(position, Position());
  EXPECT_EQ(length, FramesToMsf(kLeadout - kT1));

  ASSERT_EQ(device_->OpenDoor(&notices_), S_OK);
  position = length = 12345;
  ASSERT_EQ(device_->GetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(mode, kModeDoorOpen);
  EXPECT_EQ(position, 12345u) << "no position without a disc";
  EXPECT_EQ(length, 12345u);
  EXPECT_EQ(device_->GetStatus(nullptr, &position, &length), E_POINTER);
}

TEST_F(CdDeviceTest, UnreadableSectorsPlayAsSilenceAndPlayingGoesOn) {
  cue_ = test::WriteImage(folder_, "disc", kMixedPattern);
  device_ = std::make_unique<CdAudioDevice>(
      7, std::make_unique<FaultyMedium>(OpenImageMedium(cue_, {}), kT1 + 50, kT1 + 70),
      MakeWavSink(wav_), pacer_);
  ASSERT_EQ(device_->Play(PackTmsf(1, 0, 0, 0), PackTmsf(2, 0, 0, 0), &notices_), S_OK);
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeSuccessful});
  std::vector<Frame> want = PatternFrames(kT1, kT2);
  std::fill(want.begin() + 50 * kSamplesPerSector, want.begin() + 70 * kSamplesPerSector, Frame{0, 0});
  EXPECT_EQ(test::FirstDifference(CloseAndReadOutput(), want), -1);
}

TEST_F(CdDeviceTest, ADriveThatDisappearsWhilePlayingEndsTheRangeWithAFailure) {
  cue_ = test::WriteImage(folder_, "disc", "track pattern 6\n");
  device_ = std::make_unique<CdAudioDevice>(
      7, std::make_unique<FaultyMedium>(OpenImageMedium(cue_, {}), kT1 + 20, INT32_MAX),
      MakeWavSink(wav_), pacer_);
  ASSERT_EQ(device_->Play(std::nullopt, std::nullopt, &notices_), S_OK);
  pacer_->Allow(100000);
  EXPECT_EQ(Codes(WaitForNotices(notices_, 1)), std::vector<uint32_t>{kNoticeFailure});
  EXPECT_EQ(Mode(), kModeNotReady);
  int count = 0;
  EXPECT_EQ(device_->GetTrackCount(&count), CDAUDIO_E_DEVICE_GONE);
  const std::vector<Frame> got = CloseAndReadOutput();
  ASSERT_GE(got.size(), 20u * kSamplesPerSector);
  EXPECT_EQ(test::FirstDifference({got.begin(), got.begin() + 20 * kSamplesPerSector},
                                  PatternFrames(kT1, kT1 + 20)), -1);
  for (size_t i = 20 * kSamplesPerSector; i < got.size(); ++i) ASSERT_EQ(got[i], (Frame{0, 0})) << i;
}

// The image's data file loses its second half after the table of contents
// was read, cut in the middle of a sector. Whatever a reader cannot read
// plays as silence, never as left-over sound. Read directly, the range ends
// as failed after three seconds of it; paranoia on an image is given silence
// by libcdio without an error and plays it to the end.
class TruncatedImageTest : public CdDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TruncatedImageTest, LostSectorsAreSilent) {
  const bool paranoia = GetParam();
  Open("track pattern 8\n", paranoia);
  int count = 0;
  ASSERT_EQ(device_->GetTrackCount(&count), S_OK);
  std::filesystem::resize_file(folder_.File("disc.bin"), 150 * kSectorBytes + 1000);
  ASSERT_EQ(device_->Play(std::nullopt, std::nullopt, &notices_), S_OK);
  pacer_->Allow(100000);
  const std::vector<uint32_t> codes = Codes(WaitForNotices(notices_, 1));
  if (!paranoia) {
    EXPECT_EQ(codes, std::vector<uint32_t>{kNoticeFailure});
  }
  const std::vector<Frame> got = CloseAndReadOutput();
  // 150 whole sectors and, read directly, the 250 frames of the cut one.
  const size_t sound = 150 * kSamplesPerSector + (paranoia ? 0 : 250);
  ASSERT_GE(got.size(), static_cast<size_t>(151 + 224) * kSamplesPerSector);
  if (!paranoia) {
    EXPECT_EQ(got.size(), static_cast<size_t>(151 + 224) * kSamplesPerSector);
  }
  std::vector<Frame> want = PatternFrames(kT1, kT1 + 151);
  want.resize(sound);
  want.resize(got.size(), Frame{0, 0});
  EXPECT_EQ(test::FirstDifference(got, want), -1);
}

INSTANTIATE_TEST_SUITE_P(Readers, TruncatedImageTest, ::testing::Values(false, true),
                         ReaderName);

}  // namespace
}  // namespace vantrel::cdaudio
