// CPU cost of playing a minute of CD audio from a disc image through ALSA's
// null device, against the floor of `aplay -D null` playing the same samples
// from a WAV file; and the time from "door closed" to a known table of
// contents; and how soon a resume is heard through a sound server. Times of
// the playing benchmarks are CPU seconds (user + system) of the whole
// process, or of the aplay child, per minute of audio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cdaudio/cd_device.h"
#include "platform/cdaudio/testing/disc_description.h"
#include "platform/cdaudio/testing/image_writer.h"
#include "platform/com/tests/scratch_dir.h"

namespace cd = vantrel::cdaudio;

namespace {

struct Fixture {
  vantrel::testing::ScratchDir scratch{"cdaudio-bench"};
  std::filesystem::path folder = scratch.path();
  std::string minute_cue, minute_wav, demo_cue;

  Fixture() {
    minute_cue = Write("minute", "track music 60\n");
    demo_cue = Write("demo", "track music 30\ntrack music 32\ntrack music 28.5\ntrack music 31\ntrack music 30\n");
    // The same samples as a WAV file: a 44-byte header and the .bin.
    minute_wav = (folder / "minute.wav").string();
    const auto bytes = static_cast<uint32_t>(std::filesystem::file_size(folder / "minute.bin"));
    std::ofstream wav(minute_wav, std::ios::binary);
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.put(static_cast<char>(v >> (8 * i))); };
    auto le16 = [&](uint16_t v) { wav.put(static_cast<char>(v)); wav.put(static_cast<char>(v >> 8)); };
    wav.write("RIFF", 4); le32(36 + bytes); wav.write("WAVEfmt ", 8); le32(16); le16(1); le16(2);
    le32(44100); le32(44100 * 4); le16(4); le16(16); wav.write("data", 4); le32(bytes);
    std::ifstream bin(folder / "minute.bin", std::ios::binary);
    wav << bin.rdbuf();
  }
  std::string Write(const std::string& name, const std::string& description) {
    cd::testing::DiscDescription disc;
    cd::testing::ParseDiscDescription(description, &disc, nullptr);
    const std::string cue = (folder / (name + ".cue")).string();
    cd::testing::WriteDiscImage(disc, cue);
    return cue;
  }
};

Fixture& Discs() {
  static Fixture fixture;
  return fixture;
}

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

void PlayMinute(benchmark::State& state, bool paranoia) {
  const std::string cue = Discs().minute_cue;
  for (auto _ : state) {
    cd::MediumOptions options;
    options.paranoia = paranoia;
    cd::CdAudioDevice device(1, cd::OpenImageMedium(cue, options), cd::MakeAlsaSink("null"),
                             cd::MakeFreeRunPacer());
    cd::NoticeQueue notices;
    const double before = ProcessCpu();
    if (FAILED(device.Play(std::nullopt, std::nullopt, &notices))) {
      state.SkipWithError("cannot play the image");
      return;
    }
    uint32_t code = 0;
    while (code == 0 && notices.WaitFor(std::chrono::seconds(30))) {
      notices.Drain([&](const cd::Notice& n) { code = n.code; });
    }
    state.SetIterationTime(ProcessCpu() - before);
    if (code != cd::kNoticeSuccessful) {
      state.SkipWithError("the range did not play to its end");
      return;
    }
  }
}

void BM_PlayMinuteFromImageToAlsaNull(benchmark::State& state) { PlayMinute(state, false); }
void BM_PlayMinuteFromImageThroughParanoia(benchmark::State& state) { PlayMinute(state, true); }

// The floor: aplay's own CPU time for the same samples to the same device.
void BM_AplayNullFloor(benchmark::State& state) {
  const std::string wav = Discs().minute_wav;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      execlp("aplay", "aplay", "-q", "-D", "null", wav.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("aplay -D null failed (alsa-utils installed?)");
      return;
    }
    state.SetIterationTime(CpuSeconds(usage));
  }
}

// Door closed to a table of contents of the five-track demo layout: the image
// is read again, as a drive reads a newly inserted disc.
void BM_DoorClosedToToc(benchmark::State& state) {
  cd::CdAudioDevice device(1, cd::OpenImageMedium(Discs().demo_cue, {}), cd::MakeWavSink("/dev/null"),
                           cd::MakeFreeRunPacer());
  device.SetTimeFormat(cd::TimeFormat::kMsf);
  for (auto _ : state) {
    state.PauseTiming();
    device.OpenDoor(nullptr);
    state.ResumeTiming();
    device.CloseDoor(nullptr);
    int count = 0;
    uint32_t position = 0;
    device.GetTrackCount(&count);
    for (int t = 1; t <= count; ++t) device.GetTrackPosition(t, &position);
    benchmark::DoNotOptimize(position);
    if (count != 5) state.SkipWithError("unexpected table of contents");
  }
}

// Pause and resume through the sound server behind ALSA's "pulse" device
// (PULSE_SERVER names it; bench/playback_peers.sh runs this against its own):
// the time from the resuming play, which opens a new stream, until the heard
// position moves on. The pause before it releases the stream.
void BM_ResumeToSoundThroughPulse(benchmark::State& state) {
  if (std::getenv("PULSE_SERVER") == nullptr) {
    state.SkipWithError("PULSE_SERVER names no sound server (not playing into the desktop's)");
    return;
  }
  cd::CdAudioDevice device(1, cd::OpenImageMedium(Discs().minute_cue, {}), cd::MakeAlsaSink("pulse"),
                           cd::MakeFreeRunPacer());
  cd::NoticeQueue notices;
  uint32_t resume_at = cd::PackTmsf(1, 0, 10, 0);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (FAILED(device.Play(resume_at, std::nullopt, &notices))) {
      state.SkipWithError("cannot open ALSA's pulse device (no sound server?)");
      return;
    }
    uint32_t position = resume_at;
    while (position == resume_at) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      device.GetPosition(&position);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device.GetPosition(&resume_at);
    device.Stop(nullptr);  // the pause
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_ResumeToSoundThroughPulse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AplayNullFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlayMinuteFromImageToAlsaNull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlayMinuteFromImageThroughParanoia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DoorClosedToToc)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
