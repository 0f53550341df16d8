// The player engine's poll, idle (a disc loaded and stopped) and playing, on
// a disc-image drive with a catalogue in memory; the baseline is the bare
// device status query every poll makes. Also counts catalogue record opens
// during the polls (there should be none).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tests/fake_catalogue.h"
#include "tunelib/mcilib/mcilib.h"

namespace {

namespace cd = vantrel::cdaudio;

class NullSink : public cd::PcmSink {
 public:
  HRESULT Prepare() override {
    written_ = 0;
    return S_OK;
  }
  HRESULT Write(const uint8_t*, int frames) override {
    written_ += frames;
    return S_OK;
  }
  HRESULT Drain() override { return S_OK; }
  void Release() override {}
  int64_t FramesHeard() override { return written_; }

 private:
  std::atomic<int64_t> written_{0};
};

struct Player {
  explicit Player(bool auto_start) {
    cd::OutputConfig output;
    output.make_sink = [] { return std::make_unique<NullSink>(); };
    output.make_pacer = [this] { return pacer; };  // never allowed on: playing stands still
    cd::DeviceManager::Instance().SetOutput(output);
    const std::string cue = cd::test::WriteImage(folder, "disc",
                                                 "track silence 30\ntrack silence 30\ntrack silence 30\n");
    drive = *cd::DeviceManager::Instance().drives().AddImage(cue);
    store->SetSetting("Internet\\AlwaysConnect", 0);
    store->SetSetting("General\\AutoStart", auto_start ? 1 : 0);
    access.Open("/bench.rkc", 0);
    engine = std::make_unique<tunebay::CPlayerWnd>(&access, &clock, drive, -1);
    engine->Start();
    engine->Poll();
    access.WriteBack();
  }
  ~Player() {
    engine.reset();
    access.Close();
    cd::DeviceManager::Instance().drives().RemoveImages();
  }
  cd::test::TempFolder folder;
  std::shared_ptr<cd::StepPacer> pacer = std::make_shared<cd::StepPacer>();
  std::shared_ptr<tunebay::testing::FakeStore> store = std::make_shared<tunebay::testing::FakeStore>();
  tunebay::CatalogueAccess access{tunebay::testing::FakeFactory(store), "/opt/"};
  tunebay::ManualClock clock;
  int drive = 0;
  std::unique_ptr<tunebay::CPlayerWnd> engine;
};

void Poll(benchmark::State& state, bool playing) {
  Player player(playing);
  const int opens = player.store->opens;
  for (auto _ : state) player.engine->TimedPoll();
  state.counters["record_opens"] = player.store->opens - opens;
  state.counters["state"] = player.engine->state();
}

void BM_PollIdle(benchmark::State& state) { Poll(state, false); }
void BM_PollPlaying(benchmark::State& state) { Poll(state, true); }

void BM_DeviceStatusBaseline(benchmark::State& state) {
  Player player(true);
  uint32_t mode = 0, position = 0, length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CdGetStatus(&mode, &position, &length));
}

BENCHMARK(BM_PollIdle);
BENCHMARK(BM_PollPlaying);
BENCHMARK(BM_DeviceStatusBaseline);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
