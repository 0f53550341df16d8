// Writes a compound file from a description read from stdin, one command a
// line (paths use '/' between storages; sizes and offsets in bytes; the
// bytes are testing::Pattern(seed, size)):
//   D path                     create storage
//   F path size seed           create stream with size bytes of the pattern
//   W path offset size seed    write pattern bytes into a stream at offset
//   T path size                set the size of a stream
//   X path                     remove an element
// cfbgen FILE creates FILE; cfbgen --open FILE changes an existing one;
// cfbgen --image FILE builds the file beside FILE and writes FILE as its
// compacted copy, in one pass.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_image.h"
#include "platform/storage/tests/test_support.h"

using namespace vantrel::storage;
using vantrel::storage::testing::U16;

namespace {

// Opens the storage holding the last part of `path`; *leaf gets that part.
HRESULT Parent(const StoragePtr& root, const std::string& path, StoragePtr* parent, std::u16string* leaf) {
  StoragePtr current = root;
  size_t from = 0;
  for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    StoragePtr next;
    if (HRESULT hr = current->OpenStorage(U16(path.substr(from, slash - from)), &next); FAILED(hr)) return hr;
    current = next;
  }
  *parent = current;
  *leaf = U16(path.substr(from));
  return S_OK;
}

HRESULT Run(const StoragePtr& root, const std::string& line) {
  std::istringstream in(line);
  std::string op, path;
  in >> op >> path;
  if (op.empty() || op[0] == '#') return S_OK;
  StoragePtr parent;
  std::u16string leaf;
  if (HRESULT hr = Parent(root, path, &parent, &leaf); FAILED(hr)) return hr;
  if (op == "D") {
    StoragePtr made;
    return parent->CreateStorage(leaf, &made);
  }
  if (op == "X") return parent->DestroyElement(leaf);
  StreamPtr stream;
  uint64_t offset = 0, size = 0;
  uint32_t seed = 0;
  if (op == "F") {
    in >> size >> seed;
    if (HRESULT hr = parent->CreateStream(leaf, &stream); FAILED(hr)) return hr;
  } else if (op == "W" || op == "T") {
    if (op == "W") in >> offset;
    in >> size >> seed;
    if (HRESULT hr = parent->OpenStream(leaf, &stream); FAILED(hr)) return hr;
    if (op == "T") return stream->SetSize(size);
    if (HRESULT hr = stream->Seek(static_cast<int64_t>(offset), SeekOrigin::Set, nullptr); FAILED(hr)) return hr;
  } else {
    return E_INVALIDARG;
  }
  std::vector<uint8_t> bytes = testing::Pattern(seed, static_cast<size_t>(size));
  uint32_t written = 0;
  if (HRESULT hr = stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written); FAILED(hr)) return hr;
  return written == bytes.size() ? S_OK : E_FAIL;
}

}  // namespace

int main(int argc, char** argv) {
  const bool open = argc == 3 && std::string(argv[1]) == "--open";
  const bool image = argc == 3 && std::string(argv[1]) == "--image";
  if (argc != 2 && !open && !image) {
    std::fprintf(stderr, "usage: cfbgen [--open|--image] FILE < description\n");
    return 2;
  }
  const std::string path = argc == 3 ? argv[2] : argv[1];
  const std::string built = image ? path + ".built" : path;
  StoragePtr root;
  HRESULT hr = open ? OpenCompoundFile(path, &root) : CreateCompoundFile(built, &root);
  if (FAILED(hr)) {
    std::fprintf(stderr, "cfbgen: cannot %s the file: 0x%08x\n", open ? "open" : "create", static_cast<uint32_t>(hr));
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (HRESULT r = Run(root, line); FAILED(r)) {
      std::fprintf(stderr, "cfbgen: line %d (%s): 0x%08x\n", number, line.c_str(), static_cast<uint32_t>(r));
      return 1;
    }
  }
  if (root->Commit() != S_OK) return 1;
  if (!image) return 0;
  ImageElement copy;
  uint64_t bytes = 0;
  hr = DescribeStorage(root, &copy);
  if (SUCCEEDED(hr)) hr = WriteCompoundImage(path, copy, &bytes);
  root.reset();
  std::remove(built.c_str());
  if (FAILED(hr)) {
    std::fprintf(stderr, "cfbgen: cannot write the copy: 0x%08x\n", static_cast<uint32_t>(hr));
    return 1;
  }
  return 0;
}
