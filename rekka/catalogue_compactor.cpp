#include "rekka/catalogue_compactor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/storage/cfb_format.h"
#include "platform/storage/compound_image.h"
#include "rekka/bucket_journal.h"

namespace rekka {

using vantrel::storage::ImageElement;

namespace {

// Puts the replaced streams into their storages of `image`, each found by
// name once (a batch may replace every bucket).
HRESULT Replace(ImageElement* image, const std::vector<ReplacedStream>& replaced) {
  using Index = std::map<std::u16string, size_t, vantrel::storage::cfb::NameLess>;
  std::map<std::u16string, Index> indexes;
  for (const ReplacedStream& r : replaced) {
    ImageElement* storage = r.storage.empty() ? image : image->Child(r.storage);
    if (!storage || !storage->storage) return STG_E_FILENOTFOUND;
    auto [at, made] = indexes.try_emplace(r.storage);
    Index& index = at->second;
    if (made) {
      for (size_t i = 0; i < storage->children.size(); ++i) index.emplace(storage->children[i].name, i);
    }
    ImageElement stream = ImageElement::Stream(r.name, r.bytes);
    auto old = index.find(r.name);
    if (old != index.end()) {
      storage->children[old->second] = std::move(stream);
    } else {
      index.emplace(r.name, storage->children.size());
      storage->children.push_back(std::move(stream));
    }
  }
  return S_OK;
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
  hr = Replace(&image, replaced);
  if (FAILED(hr)) return hr;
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
