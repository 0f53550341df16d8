#include "rekka/catalogue_compactor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "rekka/bucket_journal.h"

namespace rekka {

using vantrel::storage::ElementInfo;
using vantrel::storage::Storage;
using vantrel::storage::StoragePtr;
using vantrel::storage::StreamPtr;

namespace {

// Copies every element of `from` into `to`; each stream is written in one
// piece, so it gets one run of sectors in the new file.
HRESULT CopyStorage(Storage* from, Storage* to, bool top_level) {
  std::vector<ElementInfo> elements;
  HRESULT hr = from->Enumerate(&elements);
  if (FAILED(hr)) return hr;
  std::string bytes;
  for (const ElementInfo& e : elements) {
    if (top_level && e.name == kJournalName) continue;  // nothing pending: it was flushed
    if (e.type == ElementInfo::Type::Storage) {
      StoragePtr source, target;
      hr = from->OpenStorage(e.name, &source);
      if (SUCCEEDED(hr)) hr = to->CreateStorage(e.name, &target);
      if (SUCCEEDED(hr)) hr = CopyStorage(source.get(), target.get(), false);
    } else {
      StreamPtr source, target;
      hr = from->OpenStream(e.name, &source);
      if (SUCCEEDED(hr)) hr = CatalogueFile::ReadAll(source.get(), &bytes);
      if (SUCCEEDED(hr) && bytes.size() != e.size) hr = E_FAIL;
      if (SUCCEEDED(hr)) hr = to->CreateStream(e.name, &target);
      uint32_t written = 0;
      if (SUCCEEDED(hr) && !bytes.empty()) {
        hr = target->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
        if (SUCCEEDED(hr) && written != bytes.size()) hr = E_FAIL;
      }
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The rename reaches the disc with the folder's own fsync.
HRESULT SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return STG_E_WRITEFAULT;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok ? S_OK : STG_E_WRITEFAULT;
}

}  // namespace

bool IsSparse(const vantrel::storage::SpaceUsage& space) {
  return space.file_bytes >= (1u << 20) && space.free_bytes * 4 >= space.file_bytes;
}

HRESULT CompactCatalogue(CatalogueFile* file, const std::string& path, CompactResult* result) {
  HRESULT hr = file->Flush();
  if (FAILED(hr)) return hr;
  vantrel::storage::SpaceUsage space;
  hr = file->root()->Space(&space);
  if (FAILED(hr)) return hr;
  result->bytes_before = space.file_bytes;
  const std::string temporary = path + ".compacting";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return STG_E_ACCESSDENIED;
  StoragePtr copy;
  hr = vantrel::storage::CreateCompoundFile(temporary, &copy);
  if (SUCCEEDED(hr)) hr = CopyStorage(file->root(), copy.get(), true);
  if (SUCCEEDED(hr)) hr = copy->Commit();
  if (SUCCEEDED(hr)) hr = copy->Space(&space);
  copy.reset();
  if (SUCCEEDED(hr) && std::rename(temporary.c_str(), path.c_str()) != 0) hr = STG_E_ACCESSDENIED;
  if (FAILED(hr)) {
    ::unlink(temporary.c_str());
    return hr;
  }
  result->bytes_after = space.file_bytes;
  return SyncFolderOf(path);
}

}  // namespace rekka
