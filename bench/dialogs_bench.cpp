// The Disc Options command to the painted sheet, with a disc loaded (the
// engine on a disc image, fake catalogue), against painting an already open
// sheet; OK on a sheet nobody touched (the time to close, and the bytes of
// settings it wrote, which should be none); and the CPU of one volume step: on a real ALSA mixer (the pulse
// control plugin over a private PulseAudio server with a null sink, opened
// afresh for every step as the command does) and on the player's own stream.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/cdaudio/tests/pulse_server.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/dialogs/volume/alsa_mixers.h"
#include "tunebay/dialogs/volume/volume_control.h"

namespace {

using namespace tunebay;

class Player : public tunebay::testing::DialogFixture {
 public:
  Player() {
    SetUp();
    StartWithDisc("track silence 200\ntrack silence 150\ntrack silence 90\ntrack silence 120\n");
  }
  ~Player() override { TearDown(); }
  void TestBody() override {}
  dialogs::OptionsContext Options() { return Context(); }
  CatalogueAccess* catalogue() { return access_.get(); }
  CPlayerWnd* engine() { return engine_.get(); }
  // The bytes of the settings and records that differ from before.
  size_t BytesChangedSince(const std::map<std::pair<uint32_t, uint32_t>, tunebay::testing::Fields>& before) {
    access_->WriteBack();
    size_t bytes = 0;
    for (const auto& [key, fields] : store_->records) {
      const auto was = before.find(key);
      for (const auto& [name, value] : fields) {
        const bool same = was != before.end() && was->second.count(name) != 0 && was->second.at(name) == value;
        if (!same) bytes += (name.size() + value.second.size()) * sizeof(char16_t);
      }
    }
    return bytes;
  }
  auto Records() const { return store_->records; }
};

Player& ThePlayer() {
  static Player player;
  return player;
}

void BM_DiscOptionsToPaintedSheet(benchmark::State& state) {
  Player& player = ThePlayer();
  for (auto _ : state) {
    dialogs::COptionsSheet sheet(player.Options());
    sheet.show();
    benchmark::DoNotOptimize(sheet.grab());  // every widget of the shown page painted
    state.PauseTiming();
    sheet.hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DiscOptionsToPaintedSheet)->Unit(benchmark::kMillisecond);

void BM_RepaintOpenSheet(benchmark::State& state) {
  Player& player = ThePlayer();
  dialogs::COptionsSheet sheet(player.Options());
  sheet.show();
  for (auto _ : state) benchmark::DoNotOptimize(sheet.grab());
}
BENCHMARK(BM_RepaintOpenSheet)->Unit(benchmark::kMillisecond);

void BM_UntouchedSheetOk(benchmark::State& state) {
  Player& player = ThePlayer();
  const auto before = player.Records();
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<dialogs::COptionsSheet>(player.Options());
    sheet->show();
    QApplication::processEvents();
    state.ResumeTiming();
    sheet->accept();  // OK: every page asked and applied, the sheet closed
    sheet.reset();
    state.PauseTiming();
    bytes += player.BytesChangedSince(before);
    state.ResumeTiming();
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UntouchedSheetOk)->Unit(benchmark::kMillisecond);

void VolumeSteps(benchmark::State& state, dialogs::Mixers* mixers) {
  Player& player = ThePlayer();
  dialogs::CVolumeControl control(player.catalogue(), mixers);
  control.OpenLine();
  int up = 0;
  for (auto _ : state) control.Run(++up % 2 ? dialogs::kCmdVolumeUp : dialogs::kCmdVolumeDown);
}

void BM_VolumeStepAlsaMixer(benchmark::State& state) {
  vantrel::cdaudio::test::PulseServer server;
  if (!server.Missing().empty()) {
    state.SkipWithError(server.Missing().c_str());
    return;
  }
  dialogs::AlsaMixers mixers({"pulse"});
  VolumeSteps(state, &mixers);
}
BENCHMARK(BM_VolumeStepAlsaMixer)->Unit(benchmark::kMicrosecond);

void BM_VolumeStepPlayerStream(benchmark::State& state) {
  CPlayerWnd* engine = ThePlayer().engine();
  dialogs::PlayerMixers::Stream stream;
  stream.get = [engine](int* l, int* r) {
    *l = engine->volumeLeft();
    *r = engine->volumeRight();
  };
  stream.set = [engine](int l, int r) { engine->SetVolume(l, r); };
  dialogs::PlayerMixers mixers(nullptr, stream);
  VolumeSteps(state, &mixers);
}
BENCHMARK(BM_VolumeStepPlayerStream)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
