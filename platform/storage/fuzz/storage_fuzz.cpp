// Fuzz target: opens arbitrary bytes as a compound file, walks every
// element, reads every stream, and then changes the file a little (a write,
// a cut, a new element, a removal) so that the write paths meet damaged
// tables too. Any outcome is fine except a crash, a hang or a leak.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/scratch_file.h"
#include "platform/storage/compound_file.h"

using namespace vantrel::storage;

namespace {

void Walk(Storage* storage, int depth, std::vector<uint8_t>* buffer) {
  std::vector<ElementInfo> items;
  if (FAILED(storage->Enumerate(&items)) || depth > 64) return;
  for (const ElementInfo& item : items) {
    if (item.type == ElementInfo::Type::Storage) {
      StoragePtr child;
      if (SUCCEEDED(storage->OpenStorage(item.name, &child))) Walk(child.get(), depth + 1, buffer);
      continue;
    }
    StreamPtr stream;
    if (FAILED(storage->OpenStream(item.name, &stream))) continue;
    uint32_t got = 0;
    do {
      if (FAILED(stream->Read(buffer->data(), static_cast<uint32_t>(buffer->size()), &got))) break;
    } while (got > 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (data == nullptr) return 0;
  vantrel::fuzz::ScratchFile scratch("storage-fuzz", data, size);
  if (!scratch.ok()) return 0;
  const std::string& path = scratch.path();
  {
    StoragePtr root;
    if (SUCCEEDED(OpenCompoundFile(path, &root))) {
      std::vector<uint8_t> buffer(64 * 1024);
      Walk(root.get(), 0, &buffer);
      // Change the damaged file: every outcome must still be an error code.
      std::vector<ElementInfo> items;
      if (SUCCEEDED(root->Enumerate(&items)) && !items.empty()) {
        StreamPtr stream;
        if (SUCCEEDED(root->OpenStream(items.front().name, &stream))) {
          stream->Seek(0, SeekOrigin::End, nullptr);
          stream->Write(buffer.data(), 5000, nullptr);
          stream->SetSize(100);
        }
        root->DestroyElement(items.back().name);
      }
      StreamPtr fresh;
      if (SUCCEEDED(root->CreateStream(u"fuzz", &fresh))) fresh->Write(buffer.data(), 700, nullptr);
      StoragePtr box;
      root->CreateStorage(u"box", &box);
      Walk(root.get(), 0, &buffer);
    }
  }
  return 0;
}
