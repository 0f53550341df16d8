// Runs a fuzz target over files and folders of inputs, without libFuzzer:
// the ordinary builds replay each target's seed corpus as a test.
//
// With --mutations N it then runs N more inputs, each made from one of them
// by a few small random edits (bytes flipped, set to edge values, inserted,
// erased or copied, 32-bit big-endian edge values written), half of them in
// the first or last bytes where formats keep their headers and indexes. The
// random numbers start from a fixed seed, so the run is the same every time;
// each input is written to $TMPDIR/fuzz-mutation-<pid> before it runs and
// stays there when it crashes the target, to be replayed.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RunOne(const Bytes& bytes) { LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : random_(seed) {}

  Bytes Mutate(Bytes bytes) {
    const int edits = 1 + static_cast<int>(Below(3));
    for (int i = 0; i < edits; ++i) Edit(&bytes);
    return bytes;
  }

  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

 private:
  static constexpr size_t kEndBytes = 512;

  // A position: anywhere, near the start or near the end.
  size_t Where(size_t size) {
    if (size == 0) return 0;
    switch (Below(4)) {
      case 0: return Below(std::min(size, kEndBytes));
      case 1: return size - 1 - Below(std::min(size, kEndBytes));
      default: return Below(size);
    }
  }

  uint32_t EdgeValue(size_t size) {
    const uint32_t values[] = {0, 1, 2, 3, 4, 7, 8, 17, 18, 19, 36, 0x7F, 0x80, 0xFF, 0x100, 0xFFFF,
                               0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, static_cast<uint32_t>(size)};
    return values[Below(std::size(values))];
  }

  void Edit(Bytes* bytes) {
    const size_t size = bytes->size();
    const size_t at = Where(size);
    switch (Below(6)) {
      case 0:
        if (size > 0) (*bytes)[at] ^= static_cast<uint8_t>(1u << Below(8));
        break;
      case 1:
        if (size > 0) (*bytes)[at] = static_cast<uint8_t>(EdgeValue(size));
        break;
      case 2: {
        const size_t count = 1 + Below(32);
        Bytes inserted(count);
        for (uint8_t& b : inserted) b = static_cast<uint8_t>(random_());
        bytes->insert(bytes->begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
        break;
      }
      case 3:
        if (size > 0) {
          const size_t count = std::min(size - at, 1 + Below(32));
          bytes->erase(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                       bytes->begin() + static_cast<std::ptrdiff_t>(at + count));
        }
        break;
      case 4:
        if (size > 1) {
          const size_t from = Below(size);
          const size_t count = std::min({size - from, size - at, 1 + Below(64)});
          std::memmove(bytes->data() + at, bytes->data() + from, count);
        }
        break;
      default:
        if (size >= 4 && at + 4 <= size) {
          const uint32_t value = EdgeValue(size);
          for (int i = 0; i < 4; ++i) (*bytes)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
        break;
    }
  }

  std::mt19937 random_;
};

void RunMutations(const std::vector<Bytes>& seeds, long count) {
  if (seeds.empty() || count <= 0) return;
  const char* tmp = std::getenv("TMPDIR");
  const std::string keep = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-mutation-" + std::to_string(getpid());
  Mutator mutator(20270105);
  for (long i = 0; i < count; ++i) {
    const Bytes input = mutator.Mutate(seeds[mutator.Below(seeds.size())]);
    std::ofstream(keep, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    RunOne(input);
  }
  std::remove(keep.c_str());
  std::printf("ran %ld mutated inputs\n", count);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Bytes> inputs;
  long mutations = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
      mutations = std::atol(argv[++i]);
      continue;
    }
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      std::vector<std::filesystem::path> files;  // in name order, so that the mutations repeat
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) inputs.push_back(ReadAll(file));
    } else {
      inputs.push_back(ReadAll(arg));
    }
  }
  for (const Bytes& input : inputs) RunOne(input);
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("replayed %zu inputs\n", inputs.size());
  RunMutations(inputs, mutations);
  return 0;
}
