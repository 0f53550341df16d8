// The catalogue server on realistic catalogues (1,000, 10,000 and 100,000
// discs of 12 to 20 tracks) against SQLite holding the same discs in one
// table indexed by id. The catalogue operations go through the component
// interfaces, as clients use them; the files are built once per size
// (cached in the temporary folder) by importing the discs with rekkatool.
//
// At the end a table of ratios is printed: rekka time / SQLite time for the
// fetch by id and the grouping by artist, and the rebuild of three lookup
// tables against reading the file's bytes once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/import_catalogue.h"
#include "bench/private_server.h"
#include "include/catalogue.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/task_memory.h"
#include "platform/com/variant.h"
#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/catalogue_file.h"
#include "rekka/field_hash.h"
#include "rekka/record_form.h"

namespace {

using vantrel::com::Ref;

// ---- realistic discs ----------------------------------------------------

struct Disc {
  uint32_t id;
  std::string artist, title, category, label;
  // Runs parallel to times: entry t of both vectors describes the same track, and both have the
  // same length.
  std::vector<std::string> tracks;
  std::vector<int32_t> times;
};

// MakeDiscs picks an index with rng() % 11, so the number of entries and that constant have to
// change together.
const char* kCategories[] = {"blues", "classical", "country", "data", "folk", "jazz",
                             "misc", "newage", "reggae", "rock", "soundtrack"};
// Words draws an index from 0 to 25, one for each of the 26 entries. Every entry starts with a
// lower-case ASCII letter, which the capitalising step there relies on.
const char* kSyllables[] = {"an", "ber", "cal", "do", "el", "far", "gor", "ha", "in", "jo",
                            "ka", "lu", "mar", "ne", "or", "pi", "qu", "ra", "sen", "ti",
                            "ul", "ve", "win", "xa", "yo", "zed"};

// Adds whole words until the drawn length is reached, so the result can be longer than max_chars.
// With a drawn length of 6, "Anber" has 5 characters and is too short; adding "Cal" gives "Anber
// Cal" with 9.
std::string Words(std::mt19937& rng, int min_chars, int max_chars) {
  std::uniform_int_distribution<int> length(min_chars, max_chars);
  std::uniform_int_distribution<int> syllable(0, 25);
  int want = length(rng);
  std::string s;
  while (static_cast<int>(s.size()) < want) {
    std::string word;
    // The limit is drawn again at each test. The first syllable is certain, a second follows in
    // two cases of three, and a third in one of three after that. Changing the number of draws
    // here changes every disc made afterwards.
    for (int k = 0; k < 1 + static_cast<int>(rng() % 3); ++k) word += kSyllables[syllable(rng)];
    // 32 is the distance between the cases in ASCII: 'b' is 98 and 'B' is 66.
    word[0] = static_cast<char>(word[0] - 32);
    if (!s.empty()) s += ' ';
    s += word;
  }
  return s;
}

// Gives the same discs for the same count in every run, as the seed depends on count alone. The
// cached files rely on this: the benchmarks look up ids from this list in files that an earlier
// run may have built.
std::vector<Disc> MakeDiscs(int count) {
  std::mt19937 rng(1234567u + static_cast<unsigned>(count));
  // The lower bounds keep small catalogues varied. 1,000 discs get 200 artists and, since 1000 /
  // 200 is only 5, 20 labels; 100,000 discs get 20,000 artists and 500 labels.
  int artists = std::max(50, count / 5), labels = std::max(20, count / 200);
  std::vector<std::string> artist_pool, label_pool;
  for (int i = 0; i < artists; ++i) artist_pool.push_back(Words(rng, 6, 24));
  for (int i = 0; i < labels; ++i) label_pool.push_back(Words(rng, 4, 16) + " Records");
  std::vector<Disc> discs;
  std::map<uint32_t, bool> used;
  while (static_cast<int>(discs.size()) < count) {
    Disc d;
    d.id = static_cast<uint32_t>(rng());
    // Skips 0, the all-ones value and ids already taken, then draws again. Ids are therefore
    // unique, so the SQLite table, whose insert replaces on a repeated id, ends up with exactly
    // count rows.
    if (d.id == 0 || d.id == 0xFFFFFFFFu || used[d.id]) continue;
    used[d.id] = true;
    // A few artists have many discs, most have few.
    double u = std::uniform_real_distribution<double>(0, 1)(rng);
    // Squaring u favours the front of the pool: with 200 artists, u = 0.5 gives index 50, so half
    // of the discs fall on the first quarter of the artists. The remainder keeps the index inside
    // the pool.
    d.artist = artist_pool[static_cast<size_t>(u * u * artists) % artist_pool.size()];
    if (rng() % 7 == 0) {  // the same artist typed in another case
      // The cast to unsigned char is needed because toupper is undefined for negative values. The
      // SQLite query folds these spellings together again with lower().
      for (char& c : d.artist) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    d.title = Words(rng, 8, 40);
    d.category = kCategories[rng() % 11];
    // About one disc in five keeps an empty label, which BindDisc stores as NULL and
    // SaveThroughInterface leaves out.
    if (rng() % 5 != 0) d.label = label_pool[rng() % label_pool.size()];
    int tracks = 12 + static_cast<int>(rng() % 9);
    for (int t = 0; t < tracks; ++t) {
      d.tracks.push_back(Words(rng, 6, 40));
      // Gives multiples of 75 from 9,000 (75 * 120) to 31,425 (75 * 419).
      d.times.push_back(static_cast<int32_t>(75 * (120 + rng() % 300)));
    }
    discs.push_back(std::move(d));
  }
  return discs;
}

// Packs all tracks into one text value, a line for each with title, tab and time, so that a single
// row holds the whole disc. The titles consist of letters and spaces, so tab and newline need no
// escaping.
std::string JoinedTracks(const Disc& d) {
  std::string s;
  for (size_t t = 0; t < d.tracks.size(); ++t) {
    s += d.tracks[t] + '\t' + std::to_string(d.times[t]) + '\n';
  }
  return s;
}

// ---- files, built once per size ------------------------------------------

struct Fixture {
  std::vector<Disc> discs;
  std::string catalogue;  // read-only copy
  std::string scratch;    // copy for benchmarks that write
  std::string sqlite;
};

// The name is fixed, so a later run finds the files again. create_directories accepts a folder
// that already exists.
std::string CacheDir() {
  std::string dir = (std::filesystem::temp_directory_path() / "rekka-bench").string();
  std::filesystem::create_directories(dir);
  return dir;
}

// Built the way a person builds a catalogue: the discs imported from CDDB
// disc files.
void BuildCatalogue(const std::vector<Disc>& discs, const std::string& path) {
  // The discs are joined into one text and imported in a single call.
  std::string xmcd;
  for (const Disc& d : discs) xmcd += bench::XmcdDisc(d.id, d.artist, d.title, d.tracks, d.times);
  bench::ImportCatalogue(path, xmcd);
}

// For statements whose failure would leave nothing worth measuring: it prints SQLite's message and
// ends the process.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::abort();
  }
}

sqlite3* OpenSqlite(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  // No fsync, as the catalogue does not fsync either; the rollback journal
  // keeps it safe against a crash of the process, as the bucket journal does.
  Exec(db, "PRAGMA synchronous=OFF");
  return db;
}

// Parameters count from 1 and follow the question marks in kInsert. All seven are set on every
// call, so nothing remains from the disc bound before.
void BindDisc(sqlite3_stmt* st, const Disc& d) {
  sqlite3_bind_int64(st, 1, d.id);
  sqlite3_bind_text(st, 2, d.artist.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 3, d.title.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 4, d.category.c_str(), -1, SQLITE_TRANSIENT);
  if (d.label.empty()) {
    sqlite3_bind_null(st, 5);
  } else {
    sqlite3_bind_text(st, 5, d.label.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int(st, 6, static_cast<int>(d.tracks.size()));
  std::string tracks = JoinedTracks(d);
  // SQLITE_TRANSIENT makes SQLite take its own copy. This is essential here, because tracks is
  // destroyed on return and the caller runs the statement afterwards.
  sqlite3_bind_text(st, 7, tracks.c_str(), -1, SQLITE_TRANSIENT);
}

// OR REPLACE lets BM_SqliteInsert write an id that is already present: the row is exchanged and
// the table keeps its size. The last two columns are constants and take no parameter.
constexpr char kInsert[] =
    "INSERT OR REPLACE INTO discs(id, artist, title, category, label, track_count, tracks, "
    "first_offset, updated) VALUES(?, ?, ?, ?, ?, ?, ?, 150, 1)";

// Starts from an empty file and inserts everything in one transaction; otherwise SQLite would
// commit after each row.
void BuildSqlite(const std::vector<Disc>& discs, const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = OpenSqlite(path);
  // An INTEGER PRIMARY KEY is SQLite's own row id, so a fetch by id searches the table's tree
  // directly without a separate index.
  Exec(db, "CREATE TABLE discs(id INTEGER PRIMARY KEY, artist TEXT, title TEXT, category TEXT, "
           "label TEXT, track_count INTEGER, tracks TEXT, first_offset INTEGER, updated INTEGER)");
  Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  for (const Disc& d : discs) {
    BindDisc(st, d);
    sqlite3_step(st);
    // A statement has to be reset before new values can be bound to it.
    sqlite3_reset(st);
  }
  // Finalised before the close, as sqlite3_close refuses to close a connection that still has
  // statements.
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// Builds a size on first use and returns the same fixture afterwards. References remain valid when
// further sizes are added, because a std::map does not move its elements.
Fixture& FixtureFor(int count) {
  static std::map<int, Fixture> fixtures;
  auto it = fixtures.find(count);
  if (it != fixtures.end()) return it->second;
  Fixture& f = fixtures[count];
  // Made again in every process, while the files below may come from an earlier one. After a
  // change to MakeDiscs the cached files have to be deleted, as their existence is all that is
  // checked.
  f.discs = MakeDiscs(count);
  std::string base = CacheDir() + "/imported" + std::to_string(count);
  f.catalogue = base + ".rkc";
  f.sqlite = base + ".sqlite";
  f.scratch = base + "-scratch.rkc";
  if (!std::filesystem::exists(f.catalogue)) BuildCatalogue(f.discs, f.catalogue);
  if (!std::filesystem::exists(f.sqlite)) BuildSqlite(f.discs, f.sqlite);
  // Copied once per process: saves pile up from one benchmark to the next, but a new run starts
  // again from the imported state.
  std::filesystem::copy_file(f.catalogue, f.scratch, std::filesystem::copy_options::overwrite_existing);
  return f;
}

// Aborts if the object cannot be created or the file cannot be opened, so callers may use the
// result without a check.
Ref<ICatalogue> OpenCatalogue(const std::string& path) {
  Ref<ICatalogue> db;
  if (FAILED(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                              db.PutVoid()))) {
    std::abort();
  }
  std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  if (FAILED(db->Open(wide.c_str(), 0))) std::abort();
  return db;
}

// Writes a complete record under the disc's id. The title is passed separately so that a benchmark
// can change it without altering the fixture; the lookup benchmarks pass the old title and save
// the disc with unchanged content.
HRESULT SaveThroughInterface(ICatalogue* db, const Disc& d, const std::string& title) {
  Ref<ICatalogueRecord> r;
  HRESULT hr = db->CreateRecord(kRecordKindDisc, d.id, r.Put());
  if (FAILED(hr)) return hr;
  // Takes over the variant it is given and clears it after PutField, so the strings made for each
  // call below are released.
  auto put = [&r](const std::string& name, VARIANT v) {
    r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
    VariantClear(&v);
  };
  put("Artist", vantrel::com::MakeUtf8Variant(d.artist));
  put("Title", vantrel::com::MakeUtf8Variant(title));
  put("Category", vantrel::com::MakeUtf8Variant(d.category));
  if (!d.label.empty()) put("Label", vantrel::com::MakeUtf8Variant(d.label));
  put("TrackCount", vantrel::com::MakeInt32Variant(static_cast<int32_t>(d.tracks.size())));
  for (size_t t = 0; t < d.tracks.size(); ++t) {
    // Field names count from 1 while the vectors count from 0: a disc with 12 tracks writes Track1
    // to Track12 and Time1 to Time12.
    put("Track" + std::to_string(t + 1), vantrel::com::MakeUtf8Variant(d.tracks[t]));
    put("Time" + std::to_string(t + 1), vantrel::com::MakeInt32Variant(d.times[t]));
  }
  return r->Save();
}

// Frees from the inside out: first each group's value and key list, then the two arrays that held
// them. For a lookup with no groups the inner loop does nothing and just the arrays are freed.
void FreeLookups(uint32_t n, uint32_t* counts, VARIANT** values, uint32_t*** lists) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t g = 0; g < counts[i]; ++g) {
      VariantClear(&values[i][g]);
      CoTaskMemFree(lists[i][g]);
    }
    CoTaskMemFree(values[i]);
    CoTaskMemFree(lists[i]);
  }
}

// Accepts at most three names, the size of the arrays that receive the results. groups gets the
// number of groups for the first name, which is Artist in every call here. Freeing the results is
// part of the measured time.
HRESULT Lookup(ICatalogue* db, std::vector<const OLECHAR*> names, size_t* groups) {
  uint32_t n = static_cast<uint32_t>(names.size());
  uint32_t counts[3];
  VARIANT* values[3];
  uint32_t** lists[3];
  HRESULT hr = db->GetLookup(kRecordKindDisc, 0, n, names.data(), counts, values, lists);
  if (FAILED(hr)) return hr;
  *groups = counts[0];
  FreeLookups(n, counts, values, lists);
  return S_OK;
}

// ---- rekka ---------------------------------------------------------------

void BM_RekkaSave(benchmark::State& state) {
  // Uses the scratch copy because it writes.
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.scratch);
  size_t i = 0;
  for (auto _ : state) {
    // 7919 is a prime that divides none of the sizes, so the steps reach every disc once before
    // any repeats, in scattered order: with 1,000 discs 0, 919, 838 and so on. BM_SqliteInsert
    // takes the same order.
    const Disc& d = f.discs[(i++ * 7919) % f.discs.size()];
    if (FAILED(SaveThroughInterface(db.Get(), d, d.title + " (remaster)"))) state.SkipWithError("save");
  }
}

// One body serves two benchmarks. With kLocked a single Lock spans all iterations and is undone
// after the loop, so neither call is timed.
template <bool kLocked>
void BM_RekkaOpenRecord(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.catalogue);
  if (kLocked) db->Lock();
  // BM_SqliteFetch uses the same seed, so both sides ask for the same sequence of discs.
  std::mt19937 rng(7);
  for (auto _ : state) {
    const Disc& d = f.discs[rng() % f.discs.size()];
    Ref<ICatalogueRecord> r;
    if (FAILED(db->OpenRecord(kRecordKindDisc, d.id, 0, r.Put()))) state.SkipWithError("open");
    VARIANT v;
    VariantInit(&v);
    r->GetField(u"Title", &v);
    VariantClear(&v);
  }
  if (kLocked) db->Unlock();
}

void BM_RekkaEnumKeys(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.catalogue);
  // Sized for every disc before the loop, so one call has room for all keys and no allocation is
  // timed.
  std::vector<uint32_t> keys(f.discs.size());
  for (auto _ : state) {
    uint32_t total = 0;
    db->EnumKeys(kRecordKindDisc, static_cast<uint32_t>(keys.size()), keys.data(), &total);
    benchmark::DoNotOptimize(total);
  }
}

// The stale case: one disc is saved before each call (not timed), so the
// three tables are rebuilt in one pass over the catalogue.
void BM_RekkaLookupRebuild3(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.scratch);
  size_t groups = 0, i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Disc& d = f.discs[i++ % f.discs.size()];
    SaveThroughInterface(db.Get(), d, d.title);
    state.ResumeTiming();
    if (FAILED(Lookup(db.Get(), {u"Artist", u"Category", u"Label"}, &groups))) state.SkipWithError("lookup");
  }
  // Can be compared with the counter of the same name in BM_SqliteGroupArtist.
  state.counters["artists"] = static_cast<double>(groups);
}

// Saves a disc untimed before each call, as above, but asks for one table; this is the counterpart
// of SQLite's grouping by artist.
void BM_RekkaLookupRebuildArtist(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.scratch);
  size_t groups = 0, i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Disc& d = f.discs[i++ % f.discs.size()];
    SaveThroughInterface(db.Get(), d, d.title);
    state.ResumeTiming();
    if (FAILED(Lookup(db.Get(), {u"Artist"}, &groups))) state.SkipWithError("lookup");
  }
}

void BM_RekkaLookupCurrent3(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.scratch);
  size_t groups = 0;
  // This untimed call brings the tables up to date. Nothing is saved afterwards, so the timed
  // calls find them current.
  Lookup(db.Get(), {u"Artist", u"Category", u"Label"}, &groups);
  for (auto _ : state) {
    if (FAILED(Lookup(db.Get(), {u"Artist", u"Category", u"Label"}, &groups))) state.SkipWithError("lookup");
  }
}

void BM_RekkaLookupCurrentArtist(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  Ref<ICatalogue> db = OpenCatalogue(f.scratch);
  size_t groups = 0;
  Lookup(db.Get(), {u"Artist"}, &groups);
  for (auto _ : state) {
    if (FAILED(Lookup(db.Get(), {u"Artist"}, &groups))) state.SkipWithError("lookup");
  }
}

// The yardstick of the rebuild: the catalogue file's bytes read once.
void BM_ReadFileBytes(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  std::vector<char> buffer(1 << 20);
  size_t bytes = 0;
  for (auto _ : state) {
    int fd = open(f.catalogue.c_str(), O_RDONLY);
    // Reset for each pass, so that the counter shows the size of one file and not the sum of all
    // passes.
    bytes = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<size_t>(n);
    close(fd);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// ---- SQLite --------------------------------------------------------------

void BM_SqliteInsert(benchmark::State& state) {
  // There is no BEGIN, so each insert commits by itself, as each iteration of BM_RekkaSave saves
  // one disc.
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  sqlite3* db = OpenSqlite(f.sqlite);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    Disc d = f.discs[(i++ * 7919) % f.discs.size()];
    d.title += " (remaster)";
    BindDisc(st, d);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_SqliteFetch(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  sqlite3* db = OpenSqlite(f.sqlite);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM discs WHERE id = ?", -1, &st, nullptr);
  std::mt19937 rng(7);
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, f.discs[rng() % f.discs.size()].id);
    if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("fetch");
    // Take every column out, as a record copy would.
    for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_SqliteGroupArtist(benchmark::State& state) {
  Fixture& f = FixtureFor(static_cast<int>(state.range(0)));
  sqlite3* db = OpenSqlite(f.sqlite);
  sqlite3_stmt* st = nullptr;
  // SQLite's built-in lower() folds ASCII letters, which suffices for these artists. group_concat
  // collects the ids of each group, much as a lookup returns a list of keys with each value.
  sqlite3_prepare_v2(db, "SELECT lower(artist), group_concat(id) FROM discs GROUP BY lower(artist)",
                     -1, &st, nullptr);
  size_t groups = 0;
  for (auto _ : state) {
    groups = 0;
    // Has to run to the last row, since SQLite may do part of the work between rows.
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
      ++groups;
    }
    sqlite3_reset(st);
  }
  state.counters["artists"] = static_cast<double>(groups);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Begins with an arrow so that it continues the registration before it. The size becomes part of
// the name, as in BM_RekkaSave/1000, which RatioReporter relies on.
#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RekkaSave) SIZES;
BENCHMARK(BM_SqliteInsert) SIZES;
// Without Name the template argument would be part of the name, and the table of ratios would not
// find it.
BENCHMARK_TEMPLATE(BM_RekkaOpenRecord, false)->Name("BM_RekkaOpenRecord") SIZES;
BENCHMARK_TEMPLATE(BM_RekkaOpenRecord, true)->Name("BM_RekkaOpenRecordLocked") SIZES;
BENCHMARK(BM_SqliteFetch) SIZES;
BENCHMARK(BM_RekkaEnumKeys) SIZES;
BENCHMARK(BM_RekkaLookupRebuildArtist) SIZES;
BENCHMARK(BM_RekkaLookupCurrentArtist) SIZES;
BENCHMARK(BM_SqliteGroupArtist) SIZES;
BENCHMARK(BM_RekkaLookupRebuild3) SIZES;
BENCHMARK(BM_RekkaLookupCurrent3) SIZES;
BENCHMARK(BM_ReadFileBytes) SIZES;

// Collects the times and prints the ratios after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps the time under the full name and passes the runs on, as the base class prints the usual
  // lines. All benchmarks here use microseconds, so the ratios need no conversion.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (rekka / baseline):\n");
    const char* pairs[][2] = {
        {"BM_RekkaSave", "BM_SqliteInsert"},
        {"BM_RekkaOpenRecord", "BM_SqliteFetch"},
        {"BM_RekkaOpenRecordLocked", "BM_SqliteFetch"},
        {"BM_RekkaLookupRebuildArtist", "BM_SqliteGroupArtist"},
        {"BM_RekkaLookupCurrentArtist", "BM_SqliteGroupArtist"},
        {"BM_RekkaLookupRebuild3", "BM_ReadFileBytes"},
    };
    // Has to list the same sizes as SIZES; a size missing here gets no ratios.
    for (int n : {1000, 10000, 100000}) {
      for (auto& p : pairs) {
        std::string a = std::string(p[0]) + "/" + std::to_string(n);
        std::string b = std::string(p[1]) + "/" + std::to_string(n);
        // A filter on the command line can leave out either side, and such a pair is skipped.
        // Testing count first also keeps the lookups from adding empty entries. Times of 30 and 20
        // print as 1.50.
        if (times_.count(a) && times_.count(b) && times_[b] > 0) {
          std::printf("  %-36s / %-28s %8.2f\n", a.c_str(), p[1], times_[a] / times_[b]);
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RegisterServerPrivately(CacheDir(), REKKA_LIBRARY_PATH)) return 1;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
