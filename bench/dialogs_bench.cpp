// The Disc Options command to the painted sheet, with a disc loaded (the
// engine on a disc image, fake catalogue), against painting an already open
// sheet; and the CPU of one volume step: on a real ALSA mixer (the pulse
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
