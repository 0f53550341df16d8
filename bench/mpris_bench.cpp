// A key press on the desktop to the bus telling of the new track: a real
// tunebay on the fixture's disc image (ALSA's null output) on a private
// session bus. "Next" sent as a D-Bus call, and as a playerctl run (what a
// media-key binding starts), each timed to the PropertiesChanged that
// carries the new track's metadata; the baseline is a bare property read
// from the same player.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <chrono>

#include "tunebay/mpris/tests/bus_fixture.h"

namespace {

using tunebay::mpris::testing::BusFixture;

// Counts the player's change notices that carry new metadata.
class TrackChanges : public QObject {
  Q_OBJECT

 public:
  explicit TrackChanges(QDBusConnection bus) {
    bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(Changed(QString, QVariantMap, QStringList)));
  }
  int count() const { return count_; }
  // Runs the event loop until another notice with metadata came.
  bool WaitForNext(int before) {
    QElapsedTimer timer;
    timer.start();
    while (count_ == before) {
      if (timer.elapsed() > 5000) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
  }

 public slots:
  void Changed(const QString&, const QVariantMap& changed, const QStringList&) {
    if (changed.contains(QStringLiteral("Metadata"))) ++count_;
  }

 private:
  int count_ = 0;
};

// One player for the whole run, playing in continuous play (so that Next
// goes round the three tracks for ever).
class Player : public BusFixture {
 public:
  Player() {
    SetUp();
    SetSettings({{"General", "ContinuousPlay", 1}});
    StartPlayer({image_});
    ok_ = WaitForName();
    Playerctl({"play"});
    changes_ = std::make_unique<TrackChanges>(Bus());
  }
  ~Player() override {
    changes_.reset();
    TearDown();
  }
  void TestBody() override {}

  bool ok() const { return ok_; }
  TrackChanges& changes() { return *changes_; }
  QDBusConnection bus() const { return Bus(); }
  static QDBusMessage Next() { return PlayerCall("Next", {}); }
  static pid_t SpawnPlayerctlNext() {
    return tunebay::testing::SpawnWithOutput({PLAYERCTL_PATH, "--player=tunebay", "next"}, "/dev/null");
  }

 private:
  bool ok_ = false;
  std::unique_ptr<TrackChanges> changes_;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

void BM_NextCallToTrackChange(benchmark::State& state) {
  Player& player = ThePlayer();
  if (!player.ok()) return state.SkipWithError("the player did not take its name");
  const QDBusMessage next = Player::Next();
  for (auto _ : state) {
    const int before = player.changes().count();
    const auto start = std::chrono::steady_clock::now();
    player.bus().asyncCall(next);
    if (!player.changes().WaitForNext(before)) return state.SkipWithError("no change notice");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_NextCallToTrackChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_PlayerctlNextToTrackChange(benchmark::State& state) {
  Player& player = ThePlayer();
  if (!player.ok()) return state.SkipWithError("the player did not take its name");
  for (auto _ : state) {
    const int before = player.changes().count();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = player.SpawnPlayerctlNext();
    const bool seen = player.changes().WaitForNext(before);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    waitpid(pid, nullptr, 0);
    if (!seen) return state.SkipWithError("no change notice");
  }
}
BENCHMARK(BM_PlayerctlNextToTrackChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Baseline: one round trip to the same player that changes nothing.
void BM_PropertyReadRoundTrip(benchmark::State& state) {
  Player& player = ThePlayer();
  if (!player.ok()) return state.SkipWithError("the player did not take its name");
  QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tunebay"),
                                                    QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
  for (auto _ : state) benchmark::DoNotOptimize(player.bus().call(get, QDBus::Block, 5000));
}
BENCHMARK(BM_PropertyReadRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "mpris_bench.moc"
