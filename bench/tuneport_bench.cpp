// The CDDB import of 10,000 discs from one file: into an empty catalogue and
// into one that holds every disc already (all overwrites), against parsing
// the same file alone (the baseline). Then imports of 10,000 to 200,000 discs
// with random ids against the same numbers of discs sharing one bucket
// (sequential ids), timed per disc.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>

#include "include/catalogue.h"
#include "include/plugin.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/scratch_dir.h"
#include "platform/text/utf.h"
#include "tuneport/cddb_disc_rules.h"
#include "tuneport/cddb_plugin.h"
#include "tuneport/line_reader.h"
#include "tuneport/testing/xmcd_samples.h"
#include "tuneport/xmcd_reader.h"

namespace {

using vantrel::com::Ref;

constexpr int kDiscs = 10000;

struct Scratch {
  Scratch() { std::ofstream(file, std::ios::binary) << tuneport::testing::SampleFile(kDiscs, 0); }
  vantrel::testing::ScratchDir dir{"tuneport-bench"};
  std::string file = dir.File("discs.xmcd");
};

Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

// The catalogue server loaded directly, so that no registration is needed.
HRESULT NewDatabase(Ref<ICatalogue>* db) {
  static void* library = dlopen(REKKA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  Ref<IClassFactory> factory;
  HRESULT hr = get(CLSID_RekkaDatabase, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_ICatalogue, db->PutVoid());
}

HRESULT ImportFile(ICatalogue* db, const std::string& file, uint32_t* processed) {
  Ref<IImporter> importer;
  HRESULT hr = tuneport::CPluginBase::NewInstance<tuneport::CCddbPlugin>(
      IID_IImporter, importer.PutVoid(), std::unique_ptr<tuneport::PluginDialogs>());
  if (FAILED(hr)) return hr;
  Ref<ICddbImportOptions> options;
  importer->QueryInterface(IID_ICddbImportOptions, options.PutVoid());
  std::u16string path = vantrel::text::Utf8ToUtf16(file);
  const OLECHAR* paths[] = {path.c_str()};
  options->SetFiles(1, paths);
  options->SetCategory(u"rock");
  hr = importer->Import(db, nullptr, 0, nullptr);
  // Without a site the plug-in reports nothing; count the discs instead.
  uint32_t none[1];
  db->EnumKeys(kRecordKindDisc, 0, none, processed);
  return hr;
}

HRESULT Import(ICatalogue* db, uint32_t* processed) { return ImportFile(db, Files().file, processed); }

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(Files().file.c_str(), "rb");
    tuneport::LineReader lines(file);
    tuneport::XmcdReader reader(true);
    std::string_view line;
    size_t discs = 0;
    while (lines.Next(&line)) {
      if (reader.Feed(line) == tuneport::XmcdReader::Event::kRecordEnded && reader.disc_ready()) {
        tuneport::DiscNames names = tuneport::SplitDiscTitle(reader.disc().title);
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(tuneport::TrackTimes(reader.disc(), true));
        ++discs;
      }
    }
    std::fclose(file);
    if (discs != kDiscs) state.SkipWithError("wrong number of discs");
  }
  state.counters["discs"] = kDiscs;
}

void BM_ImportIntoEmptyCatalogue(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<ICatalogue> db;
    std::string path = Files().dir.File("empty" + std::to_string(round++) + ".rkc");
    if (FAILED(NewDatabase(&db)) || FAILED(db->Create(vantrel::text::Utf8ToUtf16(path).c_str()))) {
      state.SkipWithError("no catalogue");
      break;
    }
    state.ResumeTiming();
    uint32_t discs = 0;
    if (FAILED(Import(db.Get(), &discs)) || discs != kDiscs) state.SkipWithError("import failed");
    db->Close();
  }
}

void BM_ImportOverwritingEveryDisc(benchmark::State& state) {
  Ref<ICatalogue> db;
  std::string path = Files().dir.File("full.rkc");
  uint32_t discs = 0;
  if (FAILED(NewDatabase(&db)) || FAILED(db->Create(vantrel::text::Utf8ToUtf16(path).c_str())) ||
      FAILED(Import(db.Get(), &discs))) {
    state.SkipWithError("no full catalogue");
    return;
  }
  for (auto _ : state) {
    if (FAILED(Import(db.Get(), &discs)) || discs != kDiscs) state.SkipWithError("import failed");
  }
  db->Close();
}

// Ids as a real collection spreads them, or 00000001, 00000002, ... all in
// bucket "000-" (how people number the discs of a file they make).
enum Spread { kRandomIds = 0, kOneBucket = 1 };

std::string SpreadFile(const std::string& path, int discs, Spread spread) {
  std::mt19937 rng(4711u + static_cast<unsigned>(discs));
  std::unordered_set<uint32_t> used;
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < discs; ++i) {
    uint32_t id = static_cast<uint32_t>(i + 1);
    if (spread == kRandomIds) {
      do {
        id = static_cast<uint32_t>(rng());
      } while (id == 0 || id == 0xFFFFFFFFu || !used.insert(id).second);
    }
    out << tuneport::testing::SampleDisc(id, i);
  }
  return path;
}

void BM_ImportSpread(benchmark::State& state) {
  const int discs = static_cast<int>(state.range(0));
  const auto spread = static_cast<Spread>(state.range(1));
  const std::string file = SpreadFile(Files().dir.File("spread.xmcd"), discs, spread);
  for (auto _ : state) {
    state.PauseTiming();
    Ref<ICatalogue> db;
    const std::string path = Files().dir.File("spread.rkc");
    std::filesystem::remove(path);
    if (FAILED(NewDatabase(&db)) || FAILED(db->Create(vantrel::text::Utf8ToUtf16(path).c_str()))) {
      state.SkipWithError("no catalogue");
      break;
    }
    state.ResumeTiming();
    uint32_t imported = 0;
    if (FAILED(ImportFile(db.Get(), file, &imported)) || imported != static_cast<uint32_t>(discs)) {
      state.SkipWithError("import failed");
    }
    db->Close();
  }
  std::filesystem::remove(file);
  std::filesystem::remove(Files().dir.File("spread.rkc"));
  state.SetLabel(spread == kOneBucket ? "one bucket" : "random ids");
  // Seconds per disc.
  state.counters["per_disc"] =
      benchmark::Counter(discs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIntoEmptyCatalogue)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportOverwritingEveryDisc)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportSpread)
    ->ArgsProduct({{10000, 20000, 100000, 200000}, {kRandomIds, kOneBucket}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
