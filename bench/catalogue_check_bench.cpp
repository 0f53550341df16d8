// The catalogue check that opening a catalogue in the browser now runs,
// on catalogues of 1,000, 10,000 and 100,000 imported discs (12 to 20
// tracks each): the quick structural check, the full check rekkatool runs,
// a plain Open, and the browser's open (quick check, then Open). The same
// catalogue cut to 90 % shows what the check and the read-only open cost
// on a damaged file. Through the component interfaces, as the browser
// reaches them; the files are built once (cached in the temporary folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/import_catalogue.h"
#include "bench/private_server.h"
#include "include/catalogue_repair.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"

namespace {

using vantrel::com::Ref;

std::string CacheDir() {
  std::string dir = (std::filesystem::temp_directory_path() / "rekka-check-bench").string();
  std::filesystem::create_directories(dir);
  return dir;
}

std::string Words(std::mt19937& rng, int words) {
  static const char* kSyllables[] = {"ra", "mo", "ki", "lu", "ten", "sa", "vo", "dre", "an", "el"};
  std::string s;
  for (int w = 0; w < words; ++w) {
    if (w) s += ' ';
    for (int k = 0; k < 3; ++k) s += kSyllables[rng() % 10];
  }
  return s;
}

// A sound catalogue of `count` imported discs and a copy cut to 90 %.
struct Files {
  std::string sound, damaged;
};

const Files& FilesFor(int count) {
  static std::map<int, Files> files;
  auto it = files.find(count);
  if (it != files.end()) return it->second;
  Files& f = files[count];
  f.sound = CacheDir() + "/imported" + std::to_string(count) + ".rkc";
  f.damaged = CacheDir() + "/cut" + std::to_string(count) + ".rkc";
  if (!std::filesystem::exists(f.sound)) {
    std::mt19937 rng(77u + static_cast<unsigned>(count));
    std::string xmcd;
    for (int i = 0; i < count; ++i) {
      const uint32_t id = static_cast<uint32_t>(rng()) | 1u;
      std::vector<std::string> tracks;
      std::vector<int32_t> frames;
      for (int t = 0; t < 12 + i % 9; ++t) {
        tracks.push_back(Words(rng, 3));
        frames.push_back(static_cast<int32_t>(75 * (120 + rng() % 300)));
      }
      xmcd += bench::XmcdDisc(id, Words(rng, 2), Words(rng, 3), tracks, frames);
    }
    bench::ImportCatalogue(f.sound, xmcd);
  }
  std::filesystem::copy_file(f.sound, f.damaged, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(f.damaged, std::filesystem::file_size(f.sound) * 9 / 10);
  return f;
}

Ref<ICatalogue> NewDatabase() {
  Ref<ICatalogue> db;
  if (FAILED(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue, db.PutVoid()))) {
    std::abort();
  }
  return db;
}

Ref<ICatalogueRepair> RepairOf(ICatalogue* db) {
  Ref<ICatalogueRepair> r;
  if (FAILED(db->QueryInterface(IID_ICatalogueRepair, r.PutVoid()))) std::abort();
  return r;
}

template <bool kDamaged, uint32_t kDepth>
void BM_Check(benchmark::State& state) {
  const Files& f = FilesFor(static_cast<int>(state.range(0)));
  const std::u16string path = vantrel::text::Utf8ToUtf16(kDamaged ? f.damaged : f.sound);
  Ref<ICatalogue> db = NewDatabase();
  Ref<ICatalogueRepair> repair = RepairOf(db.Get());
  for (auto _ : state) {
    CatalogueCheckReport report{};
    const HRESULT hr = repair->CheckFile(path.c_str(), kDepth, &report);
    if (FAILED(hr) || (hr == S_OK) == kDamaged) state.SkipWithError("check");
    SysFreeString(report.damage);
    state.counters["discs"] = report.discs;
  }
}

// Open and Close as every client before did.
void BM_OpenPlain(benchmark::State& state) {
  const std::u16string path = vantrel::text::Utf8ToUtf16(FilesFor(static_cast<int>(state.range(0))).sound);
  for (auto _ : state) {
    Ref<ICatalogue> db = NewDatabase();
    if (FAILED(db->Open(path.c_str(), 0))) state.SkipWithError("open");
    db->Close();
  }
}

// The browser's open: the quick check, then Open (sound) or OpenReadOnly.
template <bool kDamaged>
void BM_OpenChecked(benchmark::State& state) {
  const Files& f = FilesFor(static_cast<int>(state.range(0)));
  const std::u16string path = vantrel::text::Utf8ToUtf16(kDamaged ? f.damaged : f.sound);
  for (auto _ : state) {
    Ref<ICatalogue> db = NewDatabase();
    Ref<ICatalogueRepair> repair = RepairOf(db.Get());
    CatalogueCheckReport report{};
    const HRESULT hr = repair->CheckFile(path.c_str(), kCatalogueCheckStructure, &report);
    SysFreeString(report.damage);
    const HRESULT opened = hr == S_OK ? db->Open(path.c_str(), 0) : repair->OpenReadOnly(path.c_str());
    if (FAILED(hr) || FAILED(opened)) state.SkipWithError("open");
    db->Close();
  }
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK_TEMPLATE(BM_Check, false, kCatalogueCheckStructure)->Name("BM_CheckStructure") SIZES;
BENCHMARK_TEMPLATE(BM_Check, false, kCatalogueCheckRecords)->Name("BM_CheckRecords") SIZES;
BENCHMARK_TEMPLATE(BM_Check, true, kCatalogueCheckStructure)->Name("BM_CheckStructureCut") SIZES;
BENCHMARK(BM_OpenPlain) SIZES;
BENCHMARK_TEMPLATE(BM_OpenChecked, false)->Name("BM_OpenChecked") SIZES;
BENCHMARK_TEMPLATE(BM_OpenChecked, true)->Name("BM_OpenCheckedCut") SIZES;

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RegisterServerPrivately(CacheDir(), REKKA_LIBRARY_PATH)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
