#include "platform/storage/compound_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/storage/cfb_format.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

using cfb::kEndOfChain;
using cfb::kFreeSector;
using cfb::kMiniSectorSize;
using cfb::kNoEntry;
using cfb::kSectorSize;

namespace {

uint64_t UnitsFor(uint64_t size, uint64_t unit) { return (size + unit - 1) / unit; }

// One directory entry of the image, in element order (entry 0 the root).
struct Node {
  const ImageElement* element = nullptr;
  cfb::DirEntry entry;
  bool mini = false;
  uint64_t first_unit = 0;  // mini sector or sector where its bytes start
};

class Layout {
 public:
  HRESULT Build(const ImageElement& root) {
    Node top;
    top.element = &root;
    top.entry.name = u"Root Entry";
    top.entry.type = static_cast<uint8_t>(cfb::EntryType::Root);
    nodes_.push_back(top);
    if (HRESULT hr = AddChildren(0); FAILED(hr)) return hr;
    PlaceStreams();
    return S_OK;
  }

  std::vector<Node>& nodes() { return nodes_; }
  uint64_t mini_units() const { return mini_units_; }
  uint64_t big_sectors() const { return big_sectors_; }

 private:
  // Entries for the children of node `parent` in name order, hung from it
  // as a balanced tree; storages' children follow each storage.
  HRESULT AddChildren(size_t parent) {
    std::vector<const ImageElement*> sorted;
    for (const ImageElement& c : nodes_[parent].element->children) sorted.push_back(&c);
    std::sort(sorted.begin(), sorted.end(), [](const ImageElement* a, const ImageElement* b) {
      return cfb::CompareNames(a->name, b->name) < 0;
    });
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < sorted.size(); ++i) {
      const ImageElement* c = sorted[i];
      if (!cfb::IsValidName(c->name)) return STG_E_INVALIDNAME;
      if (i > 0 && cfb::CompareNames(sorted[i - 1]->name, c->name) == 0) return STG_E_INVALIDNAME;
      if (!c->storage && c->size > cfb::kMaxStreamSize) return STG_E_MEDIUMFULL;
      Node n;
      n.element = c;
      n.entry.name = c->name;
      n.entry.type = static_cast<uint8_t>(c->storage ? cfb::EntryType::Storage : cfb::EntryType::Stream);
      n.entry.start = c->storage ? 0 : kEndOfChain;
      n.entry.size = c->storage ? 0 : c->size;
      ids.push_back(static_cast<uint32_t>(nodes_.size()));
      nodes_.push_back(std::move(n));
      if (c->storage) {
        if (HRESULT hr = AddChildren(ids.back()); FAILED(hr)) return hr;
      }
    }
    nodes_[parent].entry.child = Balance(ids, 0, ids.size());
    return S_OK;
  }

  uint32_t Balance(const std::vector<uint32_t>& ids, size_t from, size_t to) {
    if (from >= to) return kNoEntry;
    const size_t middle = from + (to - from) / 2;
    cfb::DirEntry& e = nodes_[ids[middle]].entry;
    e.left = Balance(ids, from, middle);
    e.right = Balance(ids, middle + 1, to);
    return ids[middle];
  }

  // Mini sectors and sector counts of every stream, in element order.
  void PlaceStreams() {
    for (Node& n : nodes_) {
      if (n.element->storage || n.entry.type == static_cast<uint8_t>(cfb::EntryType::Root) || n.entry.size == 0)
        continue;
      n.mini = n.entry.size < cfb::kMiniStreamCutoff;
      if (n.mini) {
        n.first_unit = mini_units_;
        mini_units_ += UnitsFor(n.entry.size, kMiniSectorSize);
      } else {
        n.first_unit = big_sectors_;  // made absolute once the tables are counted
        big_sectors_ += UnitsFor(n.entry.size, kSectorSize);
      }
    }
  }

  std::vector<Node> nodes_;
  uint64_t mini_units_ = 0;
  uint64_t big_sectors_ = 0;
};

// Sequential output from sector 0 on, in large writes.
class Output {
 public:
  explicit Output(SectorFile* file) : file_(file) {}

  // Room for `n` more bytes (zeros until filled).
  HRESULT Take(size_t n, uint8_t** at) {
    if (!buffer_.empty() && buffer_.size() + n > kChunk) {
      if (HRESULT hr = Flush(); FAILED(hr)) return hr;
    }
    const size_t from = buffer_.size();
    buffer_.resize(from + n);
    *at = buffer_.data() + from;
    return S_OK;
  }
  HRESULT PadTo(uint64_t unit) {
    const uint64_t written = offset_ - kSectorSize + buffer_.size();
    uint8_t* ignored = nullptr;
    return written % unit == 0 ? S_OK : Take(static_cast<size_t>(unit - written % unit), &ignored);
  }
  HRESULT Flush() {
    if (buffer_.empty()) return S_OK;
    if (HRESULT hr = file_->Write(offset_, buffer_.data(), buffer_.size()); FAILED(hr)) return hr;
    offset_ += buffer_.size();
    buffer_.clear();
    return S_OK;
  }

 private:
  static constexpr size_t kChunk = 1u << 20;
  SectorFile* file_;
  uint64_t offset_ = kSectorSize;  // sector 0 follows the header
  std::vector<uint8_t> buffer_;
};

HRESULT PutEntries(Output* out, const std::vector<uint32_t>& entries) {
  uint8_t* at = nullptr;
  if (HRESULT hr = out->Take(entries.size() * 4, &at); FAILED(hr)) return hr;
  for (size_t i = 0; i < entries.size(); ++i) cfb::Put32(at + 4 * i, entries[i]);
  return S_OK;
}

void Chain(std::vector<uint32_t>* table, uint64_t first, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    (*table)[first + i] = i + 1 < count ? static_cast<uint32_t>(first + i + 1) : kEndOfChain;
}

HRESULT ReadStream(const StoragePtr& storage, const std::u16string& name, uint64_t size, uint8_t* bytes) {
  StreamPtr stream;
  if (HRESULT hr = storage->OpenStream(name, &stream); FAILED(hr)) return hr;
  uint32_t got = 0;
  if (HRESULT hr = stream->Read(bytes, static_cast<uint32_t>(size), &got); FAILED(hr)) return hr;
  return got == size ? S_OK : STG_E_DOCFILECORRUPT;
}

}  // namespace

ImageElement* ImageElement::Child(const std::u16string& child_name) {
  for (ImageElement& c : children)
    if (cfb::CompareNames(c.name, child_name) == 0) return &c;
  return nullptr;
}

ImageElement ImageElement::Stream(std::u16string name, const std::string* bytes) {
  ImageElement e;
  e.name = std::move(name);
  e.size = bytes->size();
  e.read = [bytes](uint8_t* out) {
    std::memcpy(out, bytes->data(), bytes->size());
    return S_OK;
  };
  return e;
}

HRESULT DescribeStorage(const StoragePtr& storage, ImageElement* out) {
  out->storage = true;
  out->children.clear();
  std::vector<ElementInfo> elements;
  if (HRESULT hr = storage->Enumerate(&elements); FAILED(hr)) return hr;
  for (const ElementInfo& info : elements) {
    ImageElement e;
    e.name = info.name;
    if (info.type == ElementInfo::Type::Storage) {
      StoragePtr child;
      if (HRESULT hr = storage->OpenStorage(info.name, &child); FAILED(hr)) return hr;
      if (HRESULT hr = DescribeStorage(child, &e); FAILED(hr)) return hr;
      e.name = info.name;
    } else {
      e.size = info.size;
      e.read = [storage, name = info.name, size = info.size](uint8_t* bytes) {
        return ReadStream(storage, name, size, bytes);
      };
    }
    out->children.push_back(std::move(e));
  }
  return S_OK;
}

HRESULT WriteCompoundImage(const std::string& path, const ImageElement& root, uint64_t* file_bytes) {
  Layout layout;
  if (HRESULT hr = layout.Build(root); FAILED(hr)) return hr;
  std::vector<Node>& nodes = layout.nodes();

  // Table sizes; the FAT covers itself and the DIFAT too.
  const uint64_t dir_sectors = UnitsFor(nodes.size(), cfb::kDirEntriesPerSector);
  const uint64_t mini_fat_sectors = UnitsFor(layout.mini_units(), cfb::kFatEntriesPerSector);
  const uint64_t mini_sectors = UnitsFor(layout.mini_units() * kMiniSectorSize, kSectorSize);
  const uint64_t data_sectors = dir_sectors + mini_fat_sectors + mini_sectors + layout.big_sectors();
  uint64_t fat_sectors = 1, difat_sectors = 0;
  for (;;) {
    difat_sectors = fat_sectors > cfb::kHeaderDifatEntries
                        ? UnitsFor(fat_sectors - cfb::kHeaderDifatEntries, cfb::kDifatEntriesPerSector)
                        : 0;
    const uint64_t need = UnitsFor(fat_sectors + difat_sectors + data_sectors, cfb::kFatEntriesPerSector);
    if (need <= fat_sectors) break;
    fat_sectors = need;
  }
  const uint64_t total = fat_sectors + difat_sectors + data_sectors;
  if (total >= cfb::kMaxRegularSector) return STG_E_MEDIUMFULL;
  const uint64_t first_difat = fat_sectors;
  const uint64_t first_dir = first_difat + difat_sectors;
  const uint64_t first_mini_fat = first_dir + dir_sectors;
  const uint64_t first_mini = first_mini_fat + mini_fat_sectors;
  const uint64_t first_big = first_mini + mini_sectors;

  std::vector<uint32_t> fat(fat_sectors * cfb::kFatEntriesPerSector, kFreeSector);
  std::vector<uint32_t> mini_fat(mini_fat_sectors * cfb::kFatEntriesPerSector, kFreeSector);
  for (uint64_t i = 0; i < fat_sectors; ++i) fat[i] = cfb::kFatSector;
  for (uint64_t i = 0; i < difat_sectors; ++i) fat[first_difat + i] = cfb::kDifatSector;
  Chain(&fat, first_dir, dir_sectors);
  Chain(&fat, first_mini_fat, mini_fat_sectors);
  Chain(&fat, first_mini, mini_sectors);
  for (Node& n : nodes) {
    if (n.entry.size == 0 || n.element->storage || &n == &nodes[0]) continue;
    if (n.mini) {
      Chain(&mini_fat, n.first_unit, UnitsFor(n.entry.size, kMiniSectorSize));
    } else {
      n.first_unit += first_big;
      Chain(&fat, n.first_unit, UnitsFor(n.entry.size, kSectorSize));
    }
    n.entry.start = static_cast<uint32_t>(n.first_unit);
  }
  nodes[0].entry.start = mini_sectors > 0 ? static_cast<uint32_t>(first_mini) : kEndOfChain;
  nodes[0].entry.size = layout.mini_units() * kMiniSectorSize;

  // The FAT sectors past the header's 109 are listed by DIFAT sectors of 127
  // numbers and a link to the next.
  std::vector<uint32_t> difat(difat_sectors * cfb::kFatEntriesPerSector, kFreeSector);
  for (uint64_t i = cfb::kHeaderDifatEntries; i < fat_sectors; ++i) {
    const uint64_t k = (i - cfb::kHeaderDifatEntries) / cfb::kDifatEntriesPerSector;
    const uint64_t j = (i - cfb::kHeaderDifatEntries) % cfb::kDifatEntriesPerSector;
    difat[k * cfb::kFatEntriesPerSector + j] = static_cast<uint32_t>(i);
  }
  for (uint64_t k = 0; k < difat_sectors; ++k)
    difat[k * cfb::kFatEntriesPerSector + cfb::kDifatEntriesPerSector] =
        k + 1 < difat_sectors ? static_cast<uint32_t>(first_difat + k + 1) : kEndOfChain;

  std::unique_ptr<SectorFile> file;
  if (HRESULT hr = SectorFile::Create(path, std::nullopt, &file); FAILED(hr)) return hr;
  Output out(file.get());
  if (HRESULT hr = PutEntries(&out, fat); FAILED(hr)) return hr;
  if (HRESULT hr = PutEntries(&out, difat); FAILED(hr)) return hr;
  uint8_t* at = nullptr;
  if (HRESULT hr = out.Take(dir_sectors * kSectorSize, &at); FAILED(hr)) return hr;
  for (uint64_t i = 0; i < dir_sectors * cfb::kDirEntriesPerSector; ++i) {
    cfb::EncodeUnusedEntry(at + i * cfb::kDirEntrySize);
    if (i < nodes.size()) cfb::PatchDirEntry(nodes[i].entry, at + i * cfb::kDirEntrySize);
  }
  if (HRESULT hr = PutEntries(&out, mini_fat); FAILED(hr)) return hr;
  for (bool mini : {true, false}) {
    for (const Node& n : nodes) {
      if (n.entry.size == 0 || n.element->storage || &n == &nodes[0] || n.mini != mini) continue;
      if (!n.element->read) return E_INVALIDARG;
      if (HRESULT hr = out.Take(static_cast<size_t>(n.entry.size), &at); FAILED(hr)) return hr;
      if (HRESULT hr = n.element->read(at); FAILED(hr)) return hr;
      if (HRESULT hr = out.PadTo(mini ? kMiniSectorSize : kSectorSize); FAILED(hr)) return hr;
    }
    if (HRESULT hr = out.PadTo(kSectorSize); FAILED(hr)) return hr;
  }
  if (HRESULT hr = out.Flush(); FAILED(hr)) return hr;

  cfb::Header header;
  header.difat.fill(kFreeSector);
  for (uint64_t i = 0; i < fat_sectors && i < cfb::kHeaderDifatEntries; ++i)
    header.difat[i] = static_cast<uint32_t>(i);
  header.num_fat_sectors = static_cast<uint32_t>(fat_sectors);
  header.first_dir_sector = static_cast<uint32_t>(first_dir);
  header.first_mini_fat_sector = mini_fat_sectors > 0 ? static_cast<uint32_t>(first_mini_fat) : kEndOfChain;
  header.num_mini_fat_sectors = static_cast<uint32_t>(mini_fat_sectors);
  header.first_difat_sector = difat_sectors > 0 ? static_cast<uint32_t>(first_difat) : kEndOfChain;
  header.num_difat_sectors = static_cast<uint32_t>(difat_sectors);
  std::array<uint8_t, kSectorSize> raw{};
  cfb::EncodeHeader(header, raw.data());
  if (HRESULT hr = file->Write(0, raw.data(), raw.size()); FAILED(hr)) return hr;
  if (HRESULT hr = file->Sync(); FAILED(hr)) return hr;
  *file_bytes = file->size();
  return S_OK;
}

}  // namespace vantrel::storage
