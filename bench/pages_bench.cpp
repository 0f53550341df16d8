// Catalogue pages over catalogues of 10,000 and 100,000 discs: index and
// letter pages made the first time (from the artist lookup table, current
// after the first page), after a save (every bucket read) and from the
// cache, disc and track pages, against the baseline of reading every disc
// record's "Artist" and "Title" once (straight from the buckets, and through
// ICatalogue).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/import_catalogue.h"
#include "include/catalogue.h"
#include "include/protocol.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/scratch_dir.h"
#include "platform/com/variant.h"
#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/byte_io.h"
#include "rekka/catalogue_file.h"
#include "rekka/field_hash.h"
#include "rekka/pages/locked_catalogue.h"
#include "rekka/pages/page_generator.h"
#include "rekka/pages/pages_runtime.h"
#include "rekka/record_form.h"

namespace {

using rekka::FieldHash;
using rekka::FieldList;
using vantrel::com::Ref;

// The bench's folder, also its registry folder; removed at exit.
const std::string& TempDir() {
  static const vantrel::testing::ScratchDir dir{"pages-bench"};
  static const bool registry_set = setenv("VANTREL_CONFIG_DIR", dir.path().c_str(), 1) == 0;
  (void)registry_set;
  return dir.path();
}

uint32_t DiscId(uint32_t i) {
  // Spread over all 4096 buckets, as real CDDB ids are.
  return ((i * 2654435761u) & 0xFFF00000u) | (i & 0xFFFFF) | 1;
}

// One disc of made-up words.
std::string Disc(uint32_t i, std::mt19937* rng) {
  static const char* const kWords[] = {"ra", "mo", "ki", "lu", "ten", "sa", "vo", "dre",
                                       "an", "el", "or", "ys", "qua", "ze", "bo", "ni"};
  auto word = [&](int syllables) {
    std::string w;
    for (int s = 0; s < syllables; ++s) w += kWords[(*rng)() % 16];
    return w;
  };
  std::string artist = word(2) + " " + word(3);
  artist[0] = static_cast<char>('A' + (*rng)() % 26);
  if (i % 40 == 0) artist = std::to_string(i % 10) + " " + artist;
  std::string title = word(3) + " " + word(2);
  std::vector<std::string> tracks;
  std::vector<int32_t> frames;
  for (int t = 1; t <= 12; ++t) {
    tracks.push_back(word(2) + " " + word(3));
    frames.push_back(75 * (180 + t * 13));
  }
  return bench::XmcdDisc(DiscId(i), artist, title, tracks, frames);
}

// A catalogue of n discs, built by importing them as a person would.
std::string Catalogue(int n) {
  static std::map<int, std::string> made;
  auto found = made.find(n);
  if (found != made.end()) return found->second;
  std::string path = TempDir() + "/bench" + std::to_string(n) + ".rkc";
  std::mt19937 rng(n);
  std::string xmcd;
  for (int i = 0; i < n; ++i) xmcd += Disc(static_cast<uint32_t>(i), &rng);
  bench::ImportCatalogue(path, xmcd);
  made[n] = path;
  return path;
}

std::string Page(const std::string& address) {
  rekka::pages::PageAddress a;
  if (FAILED(rekka::pages::ParsePageAddress(address, &a))) std::abort();
  std::string page;
  if (FAILED(
          rekka::pages::GeneratePage(a, TEMPLATE_DIR, &rekka::pages::PagesRuntime::Get(), &page))) {
    std::abort();
  }
  return page;
}

void ListPage(benchmark::State& state, const char* query, bool cached) {
  std::string address = "rekka:" + Catalogue(static_cast<int>(state.range(0))) + query;
  Page(address);
  size_t bytes = 0;
  for (auto _ : state) {
    if (!cached) rekka::pages::PagesRuntime::Get().lists().Clear();
    bytes = Page(address).size();
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

// The first letter page after a disc was saved: the artist table is stale,
// so the list reads every bucket (and stores a new table).
void BM_LetterPage_AfterSave(benchmark::State& state) {
  std::string cat = Catalogue(static_cast<int>(state.range(0)));
  std::string address = "rekka:" + cat + "?alpha=M";
  int32_t saves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      rekka::pages::LockedCatalogue locked;
      FieldList fields;
      if (FAILED(locked.Lock(cat)) || FAILED(locked.file()->FindDisc(DiscId(77), &fields))) {
        std::abort();
      }
      fields.PutInteger(FieldHash("Saves"), ++saves);
      if (FAILED(locked.file()->SaveDisc(DiscId(77), fields)) || FAILED(locked.file()->Flush())) {
        std::abort();
      }
    }
    rekka::pages::PagesRuntime::Get().lists().Clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(Page(address));
  }
}

void BM_IndexPage_First(benchmark::State& s) { ListPage(s, "?", false); }
void BM_IndexPage_Cached(benchmark::State& s) { ListPage(s, "?", true); }
void BM_LetterPage_First(benchmark::State& s) { ListPage(s, "?alpha=M", false); }
void BM_LetterPage_Cached(benchmark::State& s) { ListPage(s, "?alpha=M", true); }

void BM_DiscPage(benchmark::State& state) {
  std::string cat = Catalogue(static_cast<int>(state.range(0)));
  char query[64];
  std::snprintf(query, sizeof query, "?disc=%08x", DiscId(77));
  for (auto _ : state) benchmark::DoNotOptimize(Page("rekka:" + cat + query));
}

void BM_TrackPage(benchmark::State& state) {
  std::string cat = Catalogue(static_cast<int>(state.range(0)));
  char query[64];
  std::snprintf(query, sizeof query, "?disc=%08x&track=4", DiscId(77));
  for (auto _ : state) benchmark::DoNotOptimize(Page("rekka:" + cat + query));
}

// Baseline: every record's artist and title, read once from the buckets
// with the server's codecs into strings of their own.
void BM_ReadArtistTitle_Buckets(benchmark::State& state) {
  std::string cat = Catalogue(static_cast<int>(state.range(0)));
  const uint32_t artist_hash = FieldHash("Artist"), title_hash = FieldHash("Title");
  for (auto _ : state) {
    rekka::pages::LockedCatalogue locked;
    if (FAILED(locked.Lock(cat))) std::abort();
    std::vector<std::pair<std::string, std::string>> texts;
    locked.file()->VisitBuckets([&](const std::u16string&, std::string_view bytes) {
      std::vector<rekka::DirectoryEntry> entries;
      size_t offset = 0;
      if (!rekka::Ok(rekka::DecodeBucketDirectory(bytes, &entries, &offset))) return S_OK;
      rekka::ByteReader in(bytes.substr(offset));
      for (size_t i = 0; i < entries.size(); ++i) {
        std::pair<std::string, std::string> disc;
        rekka::VisitRecord(&in, [&](uint32_t hash, uint16_t, int32_t, std::string_view text) {
          if (hash == artist_hash) disc.first.assign(text);
          if (hash == title_hash) disc.second.assign(text);
        });
        texts.push_back(std::move(disc));
      }
      return S_OK;
    });
    if (texts.size() != static_cast<size_t>(state.range(0))) std::abort();
  }
}

// Registers the built library into the benchmark's registry folder.
void Register() {
  TempDir();
  static bool registered = [] {
    void* library = dlopen(REKKA_LIBRARY_PATH, RTLD_NOW);
    auto reg =
        library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"))
                : nullptr;
    return reg && reg() == S_OK;
  }();
  if (!registered) std::abort();
}

// The same through the catalogue's interfaces, as a client would.
void BM_ReadArtistTitle_Interface(benchmark::State& state) {
  Register();
  std::string cat = Catalogue(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db;
  if (FAILED(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                              db.PutVoid())) ||
      FAILED(db->Open(vantrel::text::Utf8ToUtf16(cat).c_str(), 0))) {
    std::abort();
  }
  for (auto _ : state) {
    db->Lock();
    uint32_t total = 0, dummy = 0;
    db->EnumKeys(kRecordKindDisc, 0, &dummy, &total);
    std::vector<uint32_t> keys(total);
    db->EnumKeys(kRecordKindDisc, total, keys.data(), &total);
    for (uint32_t key : keys) {
      Ref<ICatalogueRecord> r;
      if (FAILED(db->OpenRecord(kRecordKindDisc, key, 0, r.Put()))) std::abort();
      for (const char16_t* name : {u"Artist", u"Title"}) {
        VARIANT v;
        VariantInit(&v);
        r->GetField(name, &v);
        VariantClear(&v);
      }
    }
    db->Unlock();
  }
  db->Close();
}

// A cached letter page as the page view gets it: handler made by class id,
// Start, the sink's report from the worker thread, Read.
class DoneSink final : public IInternetProtocolSink {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT ReportProgress(uint32_t, const OLECHAR*) override { return S_OK; }
  HRESULT ReportData(DWORD, uint32_t, uint32_t) override { return S_OK; }
  HRESULT ReportResult(HRESULT result, DWORD, const OLECHAR*) override {
    result_.store(result);
    done_.store(true);
    done_.notify_all();
    return S_OK;
  }
  HRESULT Wait() {
    done_.wait(false);
    return result_.load();
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<HRESULT> result_{E_FAIL};
};

void BM_LetterPage_CachedThroughHandler(benchmark::State& state) {
  Register();
  std::u16string address = vantrel::text::Utf8ToUtf16(
      "rekka:" + Catalogue(static_cast<int>(state.range(0))) + "?alpha=M");
  char buffer[65536];
  for (auto _ : state) {
    Ref<IInternetProtocol> handler;
    if (FAILED(CoCreateInstance(CLSID_RekkaProtocol, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IInternetProtocol, handler.PutVoid()))) {
      std::abort();
    }
    DoneSink sink;
    if (FAILED(handler->Start(address.c_str(), &sink, nullptr, 0, 0)) || sink.Wait() != S_OK) {
      std::abort();
    }
    uint32_t got = 0;
    while (handler->Read(buffer, sizeof buffer, &got) == S_OK) {
    }
    handler.Reset();
  }
}

#define PAGES_BENCH(fn) BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
PAGES_BENCH(BM_ReadArtistTitle_Buckets);
PAGES_BENCH(BM_IndexPage_First);
PAGES_BENCH(BM_IndexPage_Cached);
PAGES_BENCH(BM_LetterPage_First);
PAGES_BENCH(BM_LetterPage_Cached);
PAGES_BENCH(BM_LetterPage_AfterSave);
PAGES_BENCH(BM_LetterPage_CachedThroughHandler);
PAGES_BENCH(BM_DiscPage);
PAGES_BENCH(BM_TrackPage);
BENCHMARK(BM_ReadArtistTitle_Interface)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
