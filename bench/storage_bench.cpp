// Compound-file storage against plain pread/pwrite of the same bytes to a
// file: writing and reading streams of 100 bytes to 8 MB (into a fresh
// stream, and over an existing one), a mixed workload of many small streams
// rewritten in place, and opening a 50 MB file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/com/tests/scratch_dir.h"
#include "platform/storage/compound_file.h"

using namespace vantrel::storage;

namespace {

// The folder is created on first use and lives until the process exits, so it outlasts the
// fixtures inside the benchmarks.
std::string Folder() {
  static const vantrel::testing::ScratchDir dir{"storage-bench"};
  return dir.path();
}

// A repeatable pattern that depends on seed and position: seed 1 gives 31, 38, 45 and so on,
// wrapping at 256.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return v;
}

// Holds a new compound file for one benchmark. Streams opened from root are declared after the
// fixture in the benchmarks and so are released before it.
struct CompoundFixture {
  std::string path;
  StoragePtr root;
  explicit CompoundFixture(const std::string& name) : path(Folder() + "/" + name) {
    std::filesystem::remove(path);
    if (CreateCompoundFile(path, &root) != S_OK) std::abort();
    // Some neighbours, so that the file is not trivially empty.
    for (int i = 0; i < 20; ++i) {
      StreamPtr s;
      // Names run from "na" to "nt", and the sizes below from 1,000 to 6,700 bytes in steps of
      // 300.
      std::u16string neighbour(u"n");
      neighbour += static_cast<char16_t>(u'a' + i);
      root->CreateStream(neighbour, &s);
      auto b = Bytes(1000 + i * 300);
      s->Write(b.data(), static_cast<uint32_t>(b.size()), nullptr);
    }
  }
  ~CompoundFixture() {
    // The storage is released first, so that the file is deleted after its last use and not while
    // root still holds it.
    root.reset();
    std::filesystem::remove(path);
  }
};

// The plain counterpart: an empty file with its descriptor open for the whole benchmark, so
// opening is not timed.
struct PlainFixture {
  std::string path;
  int fd;
  explicit PlainFixture(const std::string& name) : path(Folder() + "/" + name) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
  }
  ~PlainFixture() {
    ::close(fd);
    std::filesystem::remove(path);
  }
};

// Applied to both sides of each comparison, so storage and plain results exist for the same sizes,
// the largest being 8,388,608 bytes.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {100, 1000, 4000, 10000, 100000, 1000000, 8 * 1024 * 1024}) b->Arg(n);
}

// ---- writing a new stream / a new file's bytes ----

void BM_StorageWriteNew(benchmark::State& state) {
  CompoundFixture f("write_new.cfb");
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Declared inside the loop, so the previous handle is gone before the next iteration creates a
    // stream of the same name.
    StreamPtr s;
    if (f.root->CreateStream(u"target", &s) != S_OK) state.SkipWithError("create");
    uint32_t w = 0;
    if (s->Write(data.data(), static_cast<uint32_t>(data.size()), &w) != S_OK) state.SkipWithError("write");
  }
  // Lets the library report bytes per second, which makes the different sizes comparable.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StorageWriteNew)->Apply(Sizes);

void BM_PlainWriteNew(benchmark::State& state) {
  PlainFixture f("write_new.raw");
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Cutting the file to nothing gives each write an empty file, as CreateStream gives a fresh
    // stream on the other side.
    if (::ftruncate(f.fd, 0) != 0) state.SkipWithError("truncate");
    // pwrite may write less than it was asked to, so a short count is treated as a failure too.
    if (::pwrite(f.fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) state.SkipWithError("pwrite");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainWriteNew)->Apply(Sizes);

// ---- overwriting an existing stream ----

void BM_StorageWriteInPlace(benchmark::State& state) {
  CompoundFixture f("write_over.cfb");
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  StreamPtr s;
  f.root->CreateStream(u"target", &s);
  // This first write is not timed. It gives the stream its full length, so the writes in the loop
  // replace bytes and do not extend it.
  s->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr);
  for (auto _ : state) {
    // Writing moves the stream's position to the end of the data; without the seek the next write
    // would append.
    s->Seek(0, SeekOrigin::Set, nullptr);
    if (s->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr) != S_OK) state.SkipWithError("write");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StorageWriteInPlace)->Apply(Sizes);

void BM_PlainWriteInPlace(benchmark::State& state) {
  PlainFixture f("write_over.raw");
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (::pwrite(f.fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) state.SkipWithError("pwrite");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainWriteInPlace)->Apply(Sizes);

// ---- reading ----

void BM_StorageRead(benchmark::State& state) {
  CompoundFixture f("read.cfb");
  // Not const, because the reads go back into this buffer. They bring the same bytes, so its
  // content does not change.
  auto data = Bytes(static_cast<size_t>(state.range(0)));
  StreamPtr s;
  f.root->CreateStream(u"target", &s);
  s->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr);
  for (auto _ : state) {
    s->Seek(0, SeekOrigin::Set, nullptr);
    uint32_t got = 0;
    // The count is checked as well as the result, so a read that delivers less than the whole
    // stream is reported.
    if (s->Read(data.data(), static_cast<uint32_t>(data.size()), &got) != S_OK || got != data.size())
      state.SkipWithError("read");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StorageRead)->Apply(Sizes);

void BM_PlainRead(benchmark::State& state) {
  PlainFixture f("read.raw");
  auto data = Bytes(static_cast<size_t>(state.range(0)));
  // Fills the file before the timing starts; an empty file would make every pread return 0.
  if (::pwrite(f.fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) std::abort();
  for (auto _ : state) {
    if (::pread(f.fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) state.SkipWithError("pread");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainRead)->Apply(Sizes);

// ---- many small streams, rewritten in place and read ----

constexpr int kSmallStreams = 2000;

// Gives sizes from 100 to 3,099 bytes that depend on i alone, so a rewrite has the length of the
// first write. Stream 0 has 100 bytes, stream 1 has 1,077, and stream 4 has 3908 % 3000 + 100 =
// 1,008.
size_t SmallSize(int i) { return 100 + static_cast<size_t>(i * 977) % 3000; }

void BM_StorageMixedSmall(benchmark::State& state) {
  CompoundFixture f("mixed.cfb");
  StoragePtr data;
  f.root->CreateStorage(u"cd_data", &data);
  // All streams stay open through the loop, so seeking, writing and reading are measured but not
  // opening.
  std::vector<StreamPtr> streams(kSmallStreams);
  for (int i = 0; i < kSmallStreams; ++i) {
    const std::string digits = std::to_string(i);
    // Digits are ASCII, so copying each char into a char16_t gives correct UTF-16.
    if (data->CreateStream(u"s" + std::u16string(digits.begin(), digits.end()), &streams[i]) != S_OK) std::abort();
    auto b = Bytes(SmallSize(i), static_cast<uint32_t>(i));
    streams[i]->Write(b.data(), static_cast<uint32_t>(b.size()), nullptr);
  }
  // The plain version has the same seed and draws in the same order, so both sides touch the same
  // items with the same bytes. The draw for the content below has to stay in step too.
  std::mt19937 rng(1);
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    const int w = static_cast<int>(rng() % kSmallStreams), r = static_cast<int>(rng() % kSmallStreams);
    // Making the bytes is timed on both sides, so it adds the same work to each.
    auto b = Bytes(SmallSize(w), static_cast<uint32_t>(rng()));
    streams[w]->Seek(0, SeekOrigin::Set, nullptr);
    streams[w]->Write(b.data(), static_cast<uint32_t>(b.size()), nullptr);
    uint32_t got = 0;
    streams[r]->Seek(0, SeekOrigin::Set, nullptr);
    streams[r]->Read(buffer.data(), static_cast<uint32_t>(SmallSize(r)), &got);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_StorageMixedSmall);

void BM_PlainMixedSmall(benchmark::State& state) {
  PlainFixture f("mixed.raw");
  std::vector<off_t> offsets(kSmallStreams);
  off_t at = 0;
  for (int i = 0; i < kSmallStreams; ++i) {
    // The items lie back to back, at 0, 100, 1,177 and so on. As sizes do not change, a rewrite
    // cannot run into the next item.
    offsets[i] = at;
    auto b = Bytes(SmallSize(i), static_cast<uint32_t>(i));
    if (::pwrite(f.fd, b.data(), b.size(), at) < 0) std::abort();
    at += static_cast<off_t>(b.size());
  }
  std::mt19937 rng(1);
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    const int w = static_cast<int>(rng() % kSmallStreams), r = static_cast<int>(rng() % kSmallStreams);
    auto b = Bytes(SmallSize(w), static_cast<uint32_t>(rng()));
    if (::pwrite(f.fd, b.data(), b.size(), offsets[w]) < 0) state.SkipWithError("pwrite");
    if (::pread(f.fd, buffer.data(), SmallSize(r), offsets[r]) < 0) state.SkipWithError("pread");
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PlainMixedSmall);

// ---- opening a 50 MB file and reading one small stream ----

const std::string& FiftyMegabytes() {
  // Built on the first call, which the benchmarks make before their loops. root and s are released
  // when the lambda returns, so the path is handed out after the builder has let go of the file.
  static const std::string path = [] {
    std::string p = Folder() + "/fifty.cfb";
    StoragePtr root;
    if (CreateCompoundFile(p, &root) != S_OK) std::abort();
    StreamPtr s;
    root->CreateStream(u"root", &s);
    s->Write("0123456789ab", 12, nullptr);
    root->CreateStream(u"bulk", &s);
    auto b = Bytes(1 << 20);
    // Writes continue where the last one ended, so bulk grows to 50 * 1,048,576 = 52,428,800
    // bytes.
    for (int i = 0; i < 50; ++i) s->Write(b.data(), static_cast<uint32_t>(b.size()), nullptr);
    return p;
  }();
  return path;
}

void BM_StorageOpen50MB(benchmark::State& state) {
  const std::string& path = FiftyMegabytes();
  char buffer[12];
  for (auto _ : state) {
    // Both handles belong to one iteration, so releasing them is timed together with opening the
    // file and reading the 12 bytes.
    StoragePtr root;
    StreamPtr s;
    uint32_t got = 0;
    // The tests stop at the first failure, so root and s are used only after the call that fills
    // them has succeeded.
    if (OpenCompoundFile(path, &root) != S_OK || root->OpenStream(u"root", &s) != S_OK ||
        s->Read(buffer, 12, &got) != S_OK)
      state.SkipWithError("open");
  }
}
BENCHMARK(BM_StorageOpen50MB);

void BM_PlainOpen50MB(benchmark::State& state) {
  const std::string& path = FiftyMegabytes();
  char buffer[512];
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0 || ::pread(fd, buffer, sizeof buffer, 0) != sizeof buffer) state.SkipWithError("open");
    ::close(fd);
  }
}
BENCHMARK(BM_PlainOpen50MB);

}  // namespace

// Supplies main. No preparation is needed there, as the folder and the large file are made when
// first asked for.
BENCHMARK_MAIN();
