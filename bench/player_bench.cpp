// The player engine's poll, idle (a disc loaded and stopped) and playing, on
// a disc-image drive with a catalogue in memory; the baseline is the bare
// device status query every poll makes. Also counts catalogue record opens
// during the polls (there should be none). The same polls with the tray
// attached (tooltip formatting, the icon set only when its picture changes:
// "icon_sets" per poll), and the menu as it is built when it opens.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunebay/tests/fake_catalogue.h"
#include "tunebay/tray/tray_icon.h"
#include "tunelib/mcilib/mcilib.h"

namespace {

namespace cd = vantrel::cdaudio;

using tunebay::testing::DiscardSink;

struct Player {
  explicit Player(bool auto_start, bool with_tray = false) {
    cd::OutputConfig output;
    output.make_sink = [] { return std::make_unique<DiscardSink>(); };
    output.make_pacer = [this] { return pacer; };  // never allowed on: playing stands still
    cd::DeviceManager::Instance().SetOutput(output);
    const std::string cue = cd::test::WriteImage(folder, "disc",
                                                 "track silence 30\ntrack silence 30\ntrack silence 30\n");
    drive = *cd::DeviceManager::Instance().drives().AddImage(cue);
    store->SetSetting("Internet\\AlwaysConnect", 0);
    store->SetSetting("General\\AutoStart", auto_start ? 1 : 0);
    access.Open("/bench.rkc", 0);
    engine = std::make_unique<tunebay::CPlayerWnd>(&access, &clock, drive, -1);
    if (with_tray) {
      tray = std::make_unique<tunebay::tray::CTrayIcon>(engine.get(), &access, &clock);
      tray->Attach();
    }
    engine->Start();
    engine->Poll();
    access.WriteBack();
  }
  ~Player() {
    tray.reset();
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
  std::unique_ptr<tunebay::tray::CTrayIcon> tray;
};

void Poll(benchmark::State& state, bool playing, bool with_tray = false) {
  Player player(playing, with_tray);
  const int opens = player.store->opens;
  const int icon_sets = with_tray ? player.tray->pictureChanges() : 0;
  for (auto _ : state) player.engine->TimedPoll();
  state.counters["record_opens"] = player.store->opens - opens;
  state.counters["state"] = player.engine->state();
  if (with_tray) {
    state.counters["icon_sets"] =
        benchmark::Counter(player.tray->pictureChanges() - icon_sets, benchmark::Counter::kAvgIterations);
  }
}

void BM_PollIdle(benchmark::State& state) { Poll(state, false); }
void BM_PollPlaying(benchmark::State& state) { Poll(state, true); }
void BM_PollIdleWithTray(benchmark::State& state) { Poll(state, false, true); }
void BM_PollPlayingWithTray(benchmark::State& state) { Poll(state, true, true); }

// What a right click costs before the menu shows: the model and its actions.
void BM_MenuOpen(benchmark::State& state) {
  Player player(true, true);
  for (auto _ : state) player.tray->menu()->Fill(player.tray->CurrentMenu(), true);
  state.counters["actions"] = static_cast<double>(player.tray->menu()->actions().size());
}

// A new disc from the closing door to its titles in the tray's tooltip: with
// CD-Text (read from the image, written to a new record) against the same
// disc without it (default titles). Each round is a disc never seen before.
void NewDiscToTitles(benchmark::State& state, bool cd_text) {
  Player player(false, true);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    player.engine->Eject();
    player.engine->Poll();
    player.access.WriteBack();  // as the program's idle write-back does
    const std::string last = "track silence " + std::to_string(2 + round++) + (cd_text ? " Three\n" : "\n");
    cd::test::WriteImage(player.folder, "disc",
                         (cd_text ? "artist Vantrel Ensemble\ntitle First Light\ntrack silence 2 One\n"
                                    "track silence 2 Two\n"
                                  : "track silence 2\ntrack silence 2\n") + last);
    state.ResumeTiming();
    player.engine->Load();
    player.engine->Poll();
    if (cd_text && player.tray->tooltipText().find("Vantrel") == std::string::npos) {
      state.SkipWithError("no titles in the tooltip");
    }
  }
}
void BM_NewDiscWithCdText(benchmark::State& state) { NewDiscToTitles(state, true); }
void BM_NewDiscWithoutCdText(benchmark::State& state) { NewDiscToTitles(state, false); }

void BM_DeviceStatusBaseline(benchmark::State& state) {
  Player player(true);
  uint32_t mode = 0, position = 0, length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CdGetStatus(&mode, &position, &length));
}

BENCHMARK(BM_PollIdle);
BENCHMARK(BM_PollPlaying);
BENCHMARK(BM_PollIdleWithTray);
BENCHMARK(BM_PollPlayingWithTray);
BENCHMARK(BM_MenuOpen);
BENCHMARK(BM_DeviceStatusBaseline);
BENCHMARK(BM_NewDiscWithCdText)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewDiscWithoutCdText)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
