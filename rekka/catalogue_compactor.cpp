#include "rekka/catalogue_compactor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/storage/compound_image.h"
#include "rekka/bucket_journal.h"

namespace rekka {

using vantrel::storage::ImageElement;

namespace {

void Replace(ImageElement* storage, const ReplacedStream& r) {
  ImageElement stream = ImageElement::Stream(r.name, r.bytes);
  if (ImageElement* old = storage->Child(r.name)) {
    *old = std::move(stream);
  } else {
    storage->children.push_back(std::move(stream));
  }
}

}  // namespace

bool IsSparse(const vantrel::storage::SpaceUsage& space) {
  return space.file_bytes >= (1u << 20) && space.free_bytes * 4 >= space.file_bytes;
}

HRESULT WriteCompactCopy(const vantrel::storage::StoragePtr& root,
                         const std::vector<ReplacedStream>& replaced, const std::string& copy,
                         uint64_t* bytes) {
  ImageElement image;
  HRESULT hr = vantrel::storage::DescribeStorage(root, &image);
  if (FAILED(hr)) return hr;
  // Nothing is pending in the copy: the journal's changes are in it.
  auto& top = image.children;
  std::erase_if(top, [](const ImageElement& e) { return !e.storage && e.name == kJournalName; });
  for (const ReplacedStream& r : replaced) {
    ImageElement* storage = r.storage.empty() ? &image : image.Child(r.storage);
    if (!storage || !storage->storage) return STG_E_FILENOTFOUND;
    Replace(storage, r);
  }
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return STG_E_ACCESSDENIED;
  hr = vantrel::storage::WriteCompoundImage(copy, image, bytes);
  if (FAILED(hr)) ::unlink(copy.c_str());
  return hr;
}

HRESULT SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return STG_E_WRITEFAULT;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok ? S_OK : STG_E_WRITEFAULT;
}

HRESULT CompactCatalogue(CatalogueFile* file, CompactResult* result) {
  vantrel::storage::SpaceUsage space;
  HRESULT hr = file->root()->Space(&space);
  if (FAILED(hr)) return hr;
  result->bytes_before = space.file_bytes;
  return file->Rewrite(&result->bytes_after);
}

HRESULT CompactIfSparse(CatalogueFile* file, bool* compacted) {
  if (compacted) *compacted = false;
  if (!file->changed_in_place()) return S_OK;
  vantrel::storage::SpaceUsage space;
  HRESULT hr = file->root()->Space(&space);
  if (FAILED(hr) || !IsSparse(space)) return hr;
  uint64_t bytes = 0;
  hr = file->Rewrite(&bytes);
  if (compacted) *compacted = SUCCEEDED(hr);
  return hr;
}

}  // namespace rekka
