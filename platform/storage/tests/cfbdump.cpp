// Prints our reading of a compound file: one line per element, "D path" for
// a storage and "F path size crc32" for a stream, in enumeration order.
// With --cat FILE PATH it writes the bytes of one stream to stdout.
// Used by the interoperability tests to compare with other readers.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/tests/test_support.h"

using namespace vantrel::storage;
using vantrel::storage::testing::U16;

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "cfbdump: %s failed: 0x%08x\n", what, static_cast<uint32_t>(hr));
  return 1;
}

int Cat(Storage* root, const std::string& path) {
  StoragePtr storage;
  Storage* current = root;
  size_t from = 0;
  for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    StoragePtr next;
    if (HRESULT hr = current->OpenStorage(U16(path.substr(from, slash - from)), &next); FAILED(hr))
      return Fail("OpenStorage", hr);
    storage = next;
    current = storage.get();
  }
  StreamPtr stream;
  if (HRESULT hr = current->OpenStream(U16(path.substr(from)), &stream); FAILED(hr)) return Fail("OpenStream", hr);
  std::vector<uint8_t> bytes;
  if (HRESULT hr = testing::ReadAll(stream.get(), &bytes); FAILED(hr)) return Fail("Read", hr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool cat = argc == 4 && std::string(argv[1]) == "--cat";
  if (argc != 2 && !cat) {
    std::fprintf(stderr, "usage: cfbdump FILE | cfbdump --cat FILE PATH\n");
    return 2;
  }
  StoragePtr root;
  if (HRESULT hr = OpenCompoundFile(argv[cat ? 2 : 1], &root); FAILED(hr)) return Fail("OpenCompoundFile", hr);
  if (cat) return Cat(root.get(), argv[3]);
  std::vector<std::string> lines;
  if (HRESULT hr = testing::DumpTree(root.get(), "", &lines); FAILED(hr)) return Fail("DumpTree", hr);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}
