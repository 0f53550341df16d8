#include "platform/storage/file_engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/storage/directory_tree.h"

namespace vantrel::storage {

using cfb::EntryType;
using cfb::kEndOfChain;
using cfb::kMiniSectorSize;
using cfb::kNoEntry;
using cfb::kSectorSize;

namespace {

uint64_t UnitsFor(uint64_t size, uint64_t unit) { return (size + unit - 1) / unit; }

}  // namespace

void FileEngine::Content::Fill(uint64_t offset, uint8_t* out, size_t len) const {
  std::memset(out, 0, len);
  if (base != nullptr && offset < base_len)
    std::memcpy(out, base + offset, static_cast<size_t>(std::min<uint64_t>(len, base_len - offset)));
  const uint64_t a = std::max(offset, pos);
  const uint64_t b = std::min(offset + len, pos + n);
  if (data != nullptr && a < b) std::memcpy(out + (a - offset), data + (a - pos), static_cast<size_t>(b - a));
}

FileEngine::FileEngine(std::unique_ptr<SectorFile> file)
    : file_(std::move(file)),
      fat_(file_.get(), &header_),
      mini_fat_(file_.get(), &fat_, &header_),
      dir_(file_.get(), &fat_),
      mini_sectors_(&fat_, file_.get()) {}

HRESULT FileEngine::Create(const std::string& path, const OpenOptions& options, std::shared_ptr<FileEngine>* out) {
  std::unique_ptr<SectorFile> file;
  if (HRESULT hr = SectorFile::Create(path, options.fail_after_sector_writes, &file); FAILED(hr)) return hr;
  std::shared_ptr<FileEngine> engine(new FileEngine(std::move(file)));
  if (HRESULT hr = engine->InitNew(); FAILED(hr)) return hr;
  *out = std::move(engine);
  return S_OK;
}

HRESULT FileEngine::Open(const std::string& path, const OpenOptions& options, std::shared_ptr<FileEngine>* out) {
  std::unique_ptr<SectorFile> file;
  if (HRESULT hr = SectorFile::Open(path, options.fail_after_sector_writes, &file); FAILED(hr)) return hr;
  std::shared_ptr<FileEngine> engine(new FileEngine(std::move(file)));
  if (HRESULT hr = engine->LoadExisting(); FAILED(hr)) return hr;
  *out = std::move(engine);
  return S_OK;
}

// A new file: FAT in sector 0, directory in sector 1; the header goes last,
// so a file cut short by a crash is refused rather than half valid.
HRESULT FileEngine::InitNew() {
  header_ = cfb::Header{};
  header_.difat.fill(cfb::kFreeSector);
  header_.difat[0] = 0;
  header_.num_fat_sectors = 1;
  header_.first_dir_sector = 1;
  fat_.InitNew();
  if (HRESULT hr = fat_.Set(1, kEndOfChain); FAILED(hr)) return hr;
  dir_.InitNew(1);
  root_ = std::make_shared<Element>();
  root_->type = EntryType::Root;
  root_->chain_loaded = true;
  root_->listed = true;
  by_id_.assign(1, root_.get());
  if (HRESULT hr = dir_.Write({0}); FAILED(hr)) return hr;
  if (HRESULT hr = fat_.Flush(); FAILED(hr)) return hr;
  return WriteHeader();
}

HRESULT FileEngine::LoadExisting() {
  if (file_->size() < kSectorSize) return STG_E_INVALIDHEADER;
  std::array<uint8_t, kSectorSize> raw{};
  if (HRESULT hr = file_->Read(0, raw.data(), raw.size()); FAILED(hr)) return hr;
  if (HRESULT hr = cfb::DecodeHeader(raw.data(), &header_); FAILED(hr)) return hr;
  if (HRESULT hr = fat_.Load(); FAILED(hr)) return hr;
  if (HRESULT hr = dir_.Load(header_.first_dir_sector); FAILED(hr)) return hr;
  const uint64_t file_bytes = static_cast<uint64_t>(file_->sector_count()) * kSectorSize;
  if (dir_.entry(0).size > file_bytes) return STG_E_DOCFILECORRUPT;
  root_ = std::make_shared<Element>();
  root_->type = EntryType::Root;
  by_id_.assign(1, root_.get());
  dir_.set_reachability_scan([this] { return MarkAllReachable(); });
  return S_OK;
}

// ---- the element tree ------------------------------------------------------

Element*& FileEngine::Slot(uint32_t id) {
  if (id >= by_id_.size()) by_id_.resize(std::max<size_t>(id + 1, by_id_.size() * 2), nullptr);
  return by_id_[id];
}

uint32_t& FileEngine::Owner(uint32_t id) {
  if (id >= owner_.size()) owner_.resize(std::max<size_t>(id + 1, owner_.size() * 2), kNoEntry);
  return owner_[id];
}

uint32_t FileEngine::StartWalk() {
  if (++walk_ == 0) {
    std::fill(visits_.begin(), visits_.end(), 0);
    walk_ = 1;
  }
  return walk_;
}

bool FileEngine::Visited(uint32_t id, uint32_t walk) {
  if (id >= visits_.size()) visits_.resize(std::max<size_t>(id + 1, visits_.size() * 2), 0);
  if (visits_[id] == walk) return true;
  visits_[id] = walk;
  return false;
}

// Entry `id` met in the sibling tree of `storage`: it must lie in the
// directory, have a possible name, be a storage or a stream no larger than
// the file (or the mini stream), and belong to no other storage's tree (the
// root entry belongs to none).
HRESULT FileEngine::Reach(uint32_t storage, uint32_t id, const cfb::DirEntry** out) {
  if (id == 0) return STG_E_DOCFILECORRUPT;
  const cfb::DirEntry* e = nullptr;
  if (HRESULT hr = dir_.Get(id, &e); FAILED(hr)) return hr;
  if (!dir_.decodable(id)) return STG_E_DOCFILECORRUPT;
  if (e->type != static_cast<uint8_t>(EntryType::Storage) && e->type != static_cast<uint8_t>(EntryType::Stream))
    return STG_E_DOCFILECORRUPT;
  if (e->type == static_cast<uint8_t>(EntryType::Stream)) {
    const uint64_t file_bytes = static_cast<uint64_t>(file_->sector_count()) * kSectorSize;
    if (IsMiniSize(e->size) ? e->size > dir_.entry(0).size : e->size > file_bytes) return STG_E_DOCFILECORRUPT;
  }
  uint32_t& owner = Owner(id);
  if (owner == kNoEntry) {
    owner = storage;
    dir_.set_in_use(id, true);
  } else if (owner != storage) {
    return STG_E_DOCFILECORRUPT;
  }
  *out = e;
  return S_OK;
}

// The element of entry `id` (reached in `parent`'s tree), made when first met.
HRESULT FileEngine::Adopt(Element* parent, uint32_t id, std::shared_ptr<Element>* out) {
  const cfb::DirEntry& e = dir_.entry(id);
  auto it = parent->children.find(e.name);
  if (it != parent->children.end()) {
    if (it->second->id != id) return STG_E_DOCFILECORRUPT;  // two elements of one name
    *out = it->second;
    return S_OK;
  }
  auto element = std::make_shared<Element>();
  element->id = id;
  element->type = static_cast<EntryType>(e.type);
  parent->children.emplace(e.name, element);
  Slot(id) = element.get();
  *out = std::move(element);
  return S_OK;
}

// Walks the whole sibling tree of `storage` once, refusing entries reached
// twice (loops or shared subtrees) and duplicate names.
HRESULT FileEngine::LoadChildren(Element* storage) {
  if (storage->listed) return S_OK;
  const uint32_t walk = StartWalk();
  std::vector<uint32_t> stack{dir_.entry(storage->id).child};
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    if (id == kNoEntry) continue;
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Reach(storage->id, id, &e); FAILED(hr)) return hr;
    if (Visited(id, walk)) return STG_E_DOCFILECORRUPT;
    std::shared_ptr<Element> element;
    if (HRESULT hr = Adopt(storage, id, &element); FAILED(hr)) return hr;
    stack.push_back(e->left);
    stack.push_back(e->right);
  }
  storage->listed = true;
  return S_OK;
}

// Learns every element of the file, so that every entry in use is known.
HRESULT FileEngine::MarkAllReachable() {
  std::vector<Element*> storages{root_.get()};
  while (!storages.empty()) {
    Element* storage = storages.back();
    storages.pop_back();
    if (HRESULT hr = LoadChildren(storage); FAILED(hr)) return hr;
    for (auto& [name, child] : storage->children)
      if (!child->is_stream()) storages.push_back(child.get());
  }
  return S_OK;
}

HRESULT FileEngine::WriteHeader() {
  std::array<uint8_t, kSectorSize> raw{};
  cfb::EncodeHeader(header_, raw.data());
  return file_->Write(0, raw.data(), raw.size());
}

HRESULT FileEngine::Broken(HRESULT hr) {
  if (FAILED(hr) && SUCCEEDED(broken_)) broken_ = hr;
  return hr;
}

HRESULT FileEngine::BrokenIfWritten(uint64_t write_calls_before, HRESULT hr) {
  if (hr == STG_E_DOCFILECORRUPT && file_->write_calls() == write_calls_before) return hr;
  return Broken(hr);
}

void FileEngine::Moved(uint32_t from, uint32_t to) {
  Element* e = Slot(from);
  Slot(from) = nullptr;
  Slot(to) = e;
  if (e != nullptr) e->id = to;
  const uint32_t owner = Owner(from);
  Owner(from) = kNoEntry;
  Owner(to) = owner;
  // The entries of a moved storage's own tree belong to its new entry.
  if (e != nullptr && !e->is_stream()) std::replace(owner_.begin(), owner_.end(), from, to);
}

// ---- elements --------------------------------------------------------------

// Down the search path of `name` from the storage's child link, reading
// only the entries on it.
HRESULT FileEngine::Find(Element* parent, const std::u16string& name, std::shared_ptr<Element>* out) {
  auto it = parent->children.find(name);
  if (it != parent->children.end()) {
    *out = it->second;
    return S_OK;
  }
  if (parent->listed) return STG_E_FILENOTFOUND;
  const uint32_t walk = StartWalk();
  for (uint32_t id = dir_.entry(parent->id).child; id != kNoEntry;) {
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Reach(parent->id, id, &e); FAILED(hr)) return hr;
    if (Visited(id, walk)) return STG_E_DOCFILECORRUPT;  // the path loops
    const int order = cfb::CompareNames(name, e->name);
    if (order == 0) return Adopt(parent, id, out);
    id = order < 0 ? e->left : e->right;
  }
  return STG_E_FILENOTFOUND;
}

// The entries of `storage`'s sibling tree that can be reached without
// passing a damaged one; the storage is not marked listed, so later lookups
// still walk the tree (and meet the damage) for names not found here.
HRESULT FileEngine::LoadReachableChildren(Element* storage) {
  const uint32_t walk = StartWalk();
  std::vector<uint32_t> stack{dir_.entry(storage->id).child};
  bool skipped = false;
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    if (id == kNoEntry) continue;
    const cfb::DirEntry* e = nullptr;
    std::shared_ptr<Element> element;
    if (FAILED(Reach(storage->id, id, &e)) || Visited(id, walk) || FAILED(Adopt(storage, id, &element))) {
      skipped = true;
      continue;
    }
    stack.push_back(e->left);
    stack.push_back(e->right);
  }
  return skipped ? S_FALSE : S_OK;
}

HRESULT FileEngine::ListReadable(Element* parent, std::vector<ElementInfo>* out) {
  HRESULT hr = List(parent, out);
  if (SUCCEEDED(hr)) return hr;
  if (hr != STG_E_DOCFILECORRUPT) return hr;
  hr = LoadReachableChildren(parent);
  for (const auto& [name, child] : parent->children) {
    const cfb::DirEntry& e = dir_.entry(child->id);
    out->push_back({e.name, child->is_stream() ? ElementInfo::Type::Stream : ElementInfo::Type::Storage,
                    child->is_stream() ? e.size : 0});
  }
  return hr;
}

HRESULT FileEngine::List(Element* parent, std::vector<ElementInfo>* out) {
  out->clear();
  if (HRESULT hr = LoadChildren(parent); FAILED(hr)) return hr;
  for (const auto& [name, child] : parent->children) {
    const cfb::DirEntry& e = dir_.entry(child->id);
    out->push_back({e.name, child->is_stream() ? ElementInfo::Type::Stream : ElementInfo::Type::Storage,
                    child->is_stream() ? e.size : 0});
  }
  return S_OK;
}

HRESULT FileEngine::CreateElement(Element* parent, const std::u16string& name, EntryType type,
                                  std::shared_ptr<Element>* out) {
  std::shared_ptr<Element> old;
  if (HRESULT hr = Find(parent, name, &old); FAILED(hr) && hr != STG_E_FILENOTFOUND) return hr;
  if (old && type == EntryType::Stream && old->is_stream()) {
    // Replacing a stream: keep its entry, give it the new name and size 0,
    // then free its sectors. Old handles are cut off.
    const bool mini = IsMiniSize(SizeOf(old.get()));
    std::vector<uint32_t> chain;  // a damaged chain is dropped, not freed
    if (SUCCEEDED(Prepare(old.get()))) chain = old->chain;
    cfb::DirEntry e = dir_.entry(old->id);
    e.name = name;
    e.start = kEndOfChain;
    e.size = 0;
    dir_.Set(old->id, e);
    if (HRESULT hr = Broken(dir_.Write({old->id})); FAILED(hr)) return hr;
    if (!chain.empty()) {
      HRESULT hr = mini ? mini_fat_.Free(chain) : fat_.Free(chain);
      if (SUCCEEDED(hr)) hr = mini ? mini_fat_.Flush() : fat_.Flush();
      if (FAILED(Broken(hr))) return hr;
    }
    auto fresh = std::make_shared<Element>();
    fresh->id = old->id;
    fresh->type = EntryType::Stream;
    fresh->chain_loaded = true;
    old->removed = true;
    Slot(fresh->id) = fresh.get();
    parent->children.erase(name);
    parent->children.emplace(name, fresh);
    *out = std::move(fresh);
    return S_OK;
  }
  if (old) {
    old.reset();
    if (HRESULT hr = Destroy(parent, name); FAILED(hr)) return hr;
  }
  std::vector<uint32_t> ids;
  const uint64_t writes = file_->write_calls();
  if (HRESULT hr = BrokenIfWritten(writes, dir_.Allocate(1, &ids)); FAILED(hr)) return hr;
  const uint32_t id = ids.front();
  cfb::DirEntry e;
  e.name = name;
  e.type = static_cast<uint8_t>(type);
  e.color = cfb::kBlack;
  e.start = type == EntryType::Stream ? kEndOfChain : 0;
  e.size = 0;
  dir_.Set(id, e);
  auto element = std::make_shared<Element>();
  element->id = id;
  element->type = type;
  element->chain_loaded = true;
  element->listed = true;  // a new storage is empty
  Slot(id) = element.get();
  Owner(id) = parent->id;
  DirectoryTree tree(&dir_, parent->id, [this](uint32_t from, uint32_t to) { Moved(from, to); });
  // Counting the elements (only needed for a deep insertion) walks the
  // whole tree of the storage.
  auto count = [this, parent](uint64_t* n) {
    HRESULT hr = LoadChildren(parent);
    *n = parent->children.size();
    return hr;
  };
  bool linked = false;
  const uint64_t before_insert = file_->write_calls();
  HRESULT hr = tree.Insert(id, count, &linked);
  if (linked) {
    parent->children.emplace(name, element);
  } else {
    // Nothing refers to the entry: give it back.
    Slot(id) = nullptr;
    Owner(id) = kNoEntry;
    dir_.Clear(id);
    dir_.set_in_use(id, false);
  }
  if (FAILED(hr)) return BrokenIfWritten(before_insert, hr);
  *out = std::move(element);
  return S_OK;
}

HRESULT FileEngine::Unhook(Element* parent, const std::shared_ptr<Element>& child) {
  DirectoryTree tree(&dir_, parent->id, [this](uint32_t from, uint32_t to) { Moved(from, to); });
  return tree.Remove(child->id);
}

HRESULT FileEngine::Destroy(Element* parent, const std::u16string& name) {
  std::shared_ptr<Element> victim;
  if (HRESULT hr = Find(parent, name, &victim); FAILED(hr)) return hr;
  // Learn every element and chain to free before anything changes; damaged
  // chains are left.
  std::vector<Element*> all{victim.get()};
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->is_stream()) continue;
    if (HRESULT hr = LoadChildren(all[i]); FAILED(hr)) return hr;
    for (auto& [child_name, child] : all[i]->children) all.push_back(child.get());
  }
  struct Freed {
    bool mini;
    std::vector<uint32_t> chain;
  };
  std::vector<Freed> chains;
  for (Element* e : all) {
    if (!e->is_stream()) continue;
    const bool mini = IsMiniSize(SizeOf(e));
    if (mini && SizeOf(e) > 0 && FAILED(PrepareMini())) continue;
    if (SUCCEEDED(LoadChain(e)) && !e->chain.empty()) chains.push_back({mini, e->chain});
  }
  // The tree first: once the link is gone nothing points at the entries.
  const uint64_t writes = file_->write_calls();
  if (HRESULT hr = BrokenIfWritten(writes, Unhook(parent, victim)); FAILED(hr)) return hr;
  std::vector<uint32_t> cleared;
  for (Element* e : all) {
    e->removed = true;
    Slot(e->id) = nullptr;
    Owner(e->id) = kNoEntry;
    dir_.Clear(e->id);
    dir_.set_in_use(e->id, false);
    cleared.push_back(e->id);
  }
  parent->children.erase(name);
  if (HRESULT hr = Broken(dir_.Write(cleared)); FAILED(hr)) return hr;
  bool any_mini = false;
  for (const Freed& f : chains) {
    HRESULT hr = f.mini ? mini_fat_.Free(f.chain) : fat_.Free(f.chain);
    if (FAILED(Broken(hr))) return hr;
    any_mini = any_mini || f.mini;
  }
  if (any_mini) {
    if (HRESULT hr = Broken(mini_fat_.Flush()); FAILED(hr)) return hr;
  }
  if (HRESULT hr = Broken(fat_.Flush()); FAILED(hr)) return hr;
  return any_mini ? Broken(TrimMiniStream()) : S_OK;
}

// ---- stream bytes ----------------------------------------------------------

HRESULT FileEngine::PrepareMini() {
  if (HRESULT hr = mini_fat_.Load(); FAILED(hr)) return hr;
  return LoadChain(root_.get());
}

// Reading a small stream needs the mini FAT and only the part of the mini
// stream's own chain that leads to its units, walked when first needed: a
// large mini stream's chain is not read whole for one small stream.
HRESULT FileEngine::PrepareMiniReading() {
  if (HRESULT hr = mini_fat_.Load(); FAILED(hr)) return hr;
  if (!root_->chain_loaded && !mini_sectors_started_) {
    mini_sectors_.Start(dir_.entry(0).start);
    mini_sectors_started_ = true;
  }
  return S_OK;
}

HRESULT FileEngine::LoadChain(Element* e) {
  if (e->chain_loaded) return S_OK;
  const cfb::DirEntry& entry = dir_.entry(e->id);
  std::vector<uint32_t> chain;
  if (e->is_stream() && IsMiniSize(entry.size)) {
    if (HRESULT hr = PrepareMiniReading(); FAILED(hr)) return hr;
    const uint64_t units = UnitsFor(entry.size, kMiniSectorSize);
    if (HRESULT hr = mini_fat_.Chain(entry.start, units, dir_.entry(0).size / kMiniSectorSize, &chain); FAILED(hr))
      return hr;
    if (chain.size() < units) return STG_E_DOCFILECORRUPT;
  } else if (e->is_stream() || e == root_.get()) {
    const uint64_t units = UnitsFor(entry.size, kSectorSize);
    if (HRESULT hr = fat_.Chain(entry.start, units, &chain); FAILED(hr)) return hr;
    if (chain.size() < units) return STG_E_DOCFILECORRUPT;
  }
  e->chain = std::move(chain);
  e->chain_loaded = true;
  return S_OK;
}

HRESULT FileEngine::Prepare(Element* stream) {
  if (IsMiniSize(SizeOf(stream))) {
    if (HRESULT hr = PrepareMiniReading(); FAILED(hr)) return hr;
  }
  return LoadChain(stream);
}

HRESULT FileEngine::UnitOffset(bool mini, uint32_t unit, uint64_t* offset) {
  if (!mini) {
    *offset = cfb::SectorOffset(unit);
    return S_OK;
  }
  const uint64_t at = static_cast<uint64_t>(unit) * kMiniSectorSize;
  const uint64_t index = at / kSectorSize;
  uint32_t sector = 0;
  if (root_->chain_loaded) {
    if (index >= root_->chain.size()) return STG_E_DOCFILECORRUPT;
    sector = root_->chain[index];
  } else {
    HRESULT hr = mini_sectors_.At(index, &sector);
    if (hr == S_FALSE) return STG_E_DOCFILECORRUPT;
    if (FAILED(hr)) return hr;
  }
  *offset = cfb::SectorOffset(sector) + at % kSectorSize;
  return S_OK;
}

bool FileEngine::UnitAt(bool mini, uint32_t unit, uint64_t offset) {
  uint64_t at = 0;
  return SUCCEEDED(UnitOffset(mini, unit, &at)) && at == offset;
}

HRESULT FileEngine::Transfer(bool mini, const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buffer, size_t n,
                             bool write) {
  const uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  while (n > 0) {
    const uint64_t index = pos / unit;
    const uint64_t within = pos % unit;
    if (index >= chain.size()) return STG_E_DOCFILECORRUPT;
    uint64_t start = 0;
    if (HRESULT hr = UnitOffset(mini, chain[index], &start); FAILED(hr)) return hr;
    start += within;
    size_t len = static_cast<size_t>(std::min<uint64_t>(n, unit - within));
    uint64_t expected = start + len;
    // Extend over units that follow each other in the file.
    for (uint64_t next = index + 1; len < n && next < chain.size() && UnitAt(mini, chain[next], expected); ++next) {
      const size_t add = static_cast<size_t>(std::min<uint64_t>(n - len, unit));
      len += add;
      expected += add;
    }
    HRESULT hr = write ? file_->Write(start, buffer, len) : file_->Read(start, buffer, len);
    if (FAILED(hr)) return hr;
    pos += len;
    buffer += len;
    n -= len;
  }
  return S_OK;
}

HRESULT FileEngine::WriteUnits(bool mini, const std::vector<uint32_t>& units, uint64_t first_offset,
                               const Content& content) {
  const uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  constexpr size_t kMaxMixedRun = 256;
  std::vector<uint8_t> buffer;
  size_t i = 0;
  while (i < units.size()) {
    uint64_t file_offset = 0;
    if (HRESULT hr = UnitOffset(mini, units[i], &file_offset); FAILED(hr)) return hr;
    const uint64_t stream_offset = first_offset + i * unit;
    size_t run = 1;
    while (i + run < units.size() && UnitAt(mini, units[i + run], file_offset + run * unit)) ++run;
    // Whole units of caller data go straight from the caller's buffer.
    if (content.data != nullptr && stream_offset >= content.pos && stream_offset < content.pos + content.n) {
      const uint64_t whole = (content.pos + content.n - stream_offset) / unit;
      const size_t direct = static_cast<size_t>(std::min<uint64_t>(run, whole));
      if (direct > 0) {
        if (HRESULT hr = file_->Write(file_offset, content.data + (stream_offset - content.pos), direct * unit);
            FAILED(hr))
          return hr;
        i += direct;
        continue;
      }
    }
    run = std::min(run, kMaxMixedRun);
    buffer.resize(run * unit);
    content.Fill(stream_offset, buffer.data(), buffer.size());
    if (HRESULT hr = file_->Write(file_offset, buffer.data(), buffer.size()); FAILED(hr)) return hr;
    i += run;
  }
  return S_OK;
}

HRESULT FileEngine::AllocateUnits(bool mini, uint32_t count, std::vector<uint32_t>* out, uint32_t after) {
  if (!mini) return fat_.Allocate(count, out, after);
  const auto end = static_cast<uint32_t>(dir_.entry(0).size / kMiniSectorSize);
  if (HRESULT hr = mini_fat_.Allocate(count, out, after, end); FAILED(hr)) return hr;
  if (out->empty()) return S_OK;
  return EnsureMiniCapacity(static_cast<uint64_t>(*std::max_element(out->begin(), out->end())) + 1);
}

// Grows the mini stream (the root entry's chain) to hold `units` mini
// sectors: zeroed sectors first, then the FAT and its link, then the root
// entry's size.
HRESULT FileEngine::EnsureMiniCapacity(uint64_t units) {
  const uint64_t bytes = units * kMiniSectorSize;
  cfb::DirEntry root = dir_.entry(0);
  if (bytes <= root.size) return S_OK;
  const uint64_t sectors = UnitsFor(bytes, kSectorSize);
  std::vector<uint32_t>& chain = root_->chain;
  if (sectors > chain.size()) {
    // Grow by a quarter (4 to 256 sectors) at least, so that the mini
    // stream stays in long runs of the file.
    const uint64_t step = std::clamp<uint64_t>(chain.size() / 4, 4, 256);
    const uint64_t count = std::max<uint64_t>(sectors - chain.size(), step);
    std::vector<uint32_t> added;
    if (HRESULT hr = fat_.Allocate(static_cast<uint32_t>(count), &added, chain.empty() ? kNoEntry : chain.back());
        FAILED(hr))
      return hr;
    if (HRESULT hr = WriteUnits(false, added, 0, Content{}); FAILED(hr)) return hr;
    if (!chain.empty()) {
      if (HRESULT hr = fat_.Set(chain.back(), added.front()); FAILED(hr)) return hr;
      if (HRESULT hr = fat_.Flush(kNoEntry, chain.back()); FAILED(hr)) return hr;
    } else {
      if (HRESULT hr = fat_.Flush(); FAILED(hr)) return hr;
      root.start = added.front();
    }
    chain.insert(chain.end(), added.begin(), added.end());
  }
  root.size = chain.size() * kSectorSize;
  dir_.Set(0, root);
  return dir_.Write({0});
}

HRESULT FileEngine::UpdateEntry(Element* e, uint32_t start, uint64_t size) {
  cfb::DirEntry entry = dir_.entry(e->id);
  if (entry.start == start && entry.size == size) return S_OK;
  entry.start = start;
  entry.size = size;
  dir_.Set(e->id, entry);
  return dir_.Write({e->id});
}

HRESULT FileEngine::Read(Element* e, uint64_t pos, void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  const uint64_t size = SizeOf(e);
  if (pos >= size || count == 0) return S_OK;
  if (HRESULT hr = Prepare(e); FAILED(hr)) return hr;
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, size - pos));
  if (HRESULT hr = Transfer(IsMiniSize(size), e->chain, pos, static_cast<uint8_t*>(buffer), n, false); FAILED(hr))
    return hr;
  *read = n;
  return S_OK;
}

HRESULT FileEngine::Write(Element* e, uint64_t pos, const void* data, uint32_t count) {
  if (count == 0) return S_OK;
  const uint64_t end = pos + count;
  if (end > cfb::kMaxStreamSize) return STG_E_MEDIUMFULL;
  if (HRESULT hr = Prepare(e); FAILED(hr)) return hr;
  const uint64_t size = SizeOf(e);
  // Writing into the mini stream, or moving out of it, changes it.
  if (IsMiniSize(end) || (size > 0 && IsMiniSize(size))) {
    if (HRESULT hr = PrepareMini(); FAILED(hr)) return hr;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (end <= size)
    return Broken(Transfer(IsMiniSize(size), e->chain, pos, const_cast<uint8_t*>(bytes), count, true));
  Content content;
  content.data = bytes;
  content.pos = pos;
  content.n = count;
  return Broken(GrowTo(e, end, content));
}

HRESULT FileEngine::Resize(Element* e, uint64_t size) {
  if (size > cfb::kMaxStreamSize) return STG_E_MEDIUMFULL;
  if (HRESULT hr = Prepare(e); FAILED(hr)) return hr;
  const uint64_t old = SizeOf(e);
  if (IsMiniSize(size) || (old > 0 && IsMiniSize(old))) {
    if (HRESULT hr = PrepareMini(); FAILED(hr)) return hr;
  }
  if (size > old) return Broken(GrowTo(e, size, Content{}));
  if (size < old) return Broken(ShrinkTo(e, size));
  return S_OK;
}

// Growing: bytes past the old end inside the last unit first (invisible
// until the size changes), then new units with their data, then the table
// entries with the link from the old last unit last, then the entry's size.
// Crossing the mini stream cutoff copies the stream into regular sectors and
// frees the mini sectors only after the entry points at the copy.
HRESULT FileEngine::GrowTo(Element* e, uint64_t size, const Content& content) {
  const cfb::DirEntry entry = dir_.entry(e->id);
  const uint64_t old = entry.size;
  const bool old_mini = IsMiniSize(old);
  const bool new_mini = IsMiniSize(size);
  if (old_mini && !new_mini) {
    std::vector<uint8_t> base(static_cast<size_t>(old));
    if (HRESULT hr = Transfer(true, e->chain, 0, base.data(), base.size(), false); FAILED(hr)) return hr;
    Content full = content;
    full.base = base.data();
    full.base_len = old;
    std::vector<uint32_t> units;
    if (HRESULT hr = fat_.Allocate(static_cast<uint32_t>(UnitsFor(size, kSectorSize)), &units); FAILED(hr)) return hr;
    if (HRESULT hr = WriteUnits(false, units, 0, full); FAILED(hr)) return hr;
    if (HRESULT hr = fat_.Flush(); FAILED(hr)) return hr;
    if (HRESULT hr = UpdateEntry(e, units.front(), size); FAILED(hr)) return hr;
    std::vector<uint32_t> old_chain = std::move(e->chain);
    e->chain = std::move(units);
    if (old_chain.empty()) return S_OK;
    if (HRESULT hr = mini_fat_.Free(old_chain); FAILED(hr)) return hr;
    if (HRESULT hr = mini_fat_.Flush(); FAILED(hr)) return hr;
    return TrimMiniStream();
  }
  const bool mini = new_mini;
  const uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  const uint64_t have = e->chain.size();
  const uint64_t capacity = have * unit;
  // Visible bytes overwritten in place.
  if (content.data != nullptr && content.pos < old) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(old, content.pos + content.n) - content.pos);
    if (HRESULT hr = Transfer(mini, e->chain, content.pos, const_cast<uint8_t*>(content.data), n, true); FAILED(hr))
      return hr;
  }
  // The rest of the old last unit.
  if (old < capacity) {
    std::vector<uint8_t> tail(static_cast<size_t>(capacity - old));
    content.Fill(old, tail.data(), tail.size());
    if (HRESULT hr = Transfer(mini, e->chain, old, tail.data(), tail.size(), true); FAILED(hr)) return hr;
  }
  const uint64_t need = UnitsFor(size, unit);
  uint32_t start = entry.start;
  if (need > have) {
    std::vector<uint32_t> added;
    if (HRESULT hr = AllocateUnits(mini, static_cast<uint32_t>(need - have), &added,
                                   have > 0 ? e->chain.back() : kNoEntry);
        FAILED(hr))
      return hr;
    if (HRESULT hr = WriteUnits(mini, added, capacity, content); FAILED(hr)) return hr;
    HRESULT hr = S_OK;
    if (have > 0) {
      const uint32_t last = e->chain.back();
      hr = mini ? mini_fat_.Set(last, added.front()) : fat_.Set(last, added.front());
      if (SUCCEEDED(hr)) hr = mini ? mini_fat_.Flush(kNoEntry, last) : fat_.Flush(kNoEntry, last);
    } else {
      hr = mini ? mini_fat_.Flush() : fat_.Flush();
      start = added.front();
    }
    if (FAILED(hr)) return hr;
    e->chain.insert(e->chain.end(), added.begin(), added.end());
  }
  return UpdateEntry(e, start, size);
}

// Shrinking: the entry's new size first, then the end-of-chain mark, then
// the freed units. Dropping below the cutoff copies the kept bytes into the
// mini stream before the entry moves there.
HRESULT FileEngine::ShrinkTo(Element* e, uint64_t size) {
  const cfb::DirEntry entry = dir_.entry(e->id);
  const bool old_mini = IsMiniSize(entry.size);
  const bool new_mini = IsMiniSize(size);
  if (!old_mini && new_mini) {
    std::vector<uint8_t> kept(static_cast<size_t>(size));
    if (HRESULT hr = Transfer(false, e->chain, 0, kept.data(), kept.size(), false); FAILED(hr)) return hr;
    std::vector<uint32_t> units;
    if (size > 0) {
      if (HRESULT hr = AllocateUnits(true, static_cast<uint32_t>(UnitsFor(size, kMiniSectorSize)), &units);
          FAILED(hr))
        return hr;
      Content content;
      content.data = kept.data();
      content.n = size;
      if (HRESULT hr = WriteUnits(true, units, 0, content); FAILED(hr)) return hr;
      if (HRESULT hr = mini_fat_.Flush(); FAILED(hr)) return hr;
    }
    if (HRESULT hr = UpdateEntry(e, units.empty() ? kEndOfChain : units.front(), size); FAILED(hr)) return hr;
    std::vector<uint32_t> old_chain = std::move(e->chain);
    e->chain = std::move(units);
    if (HRESULT hr = fat_.Free(old_chain); FAILED(hr)) return hr;
    return fat_.Flush();
  }
  const bool mini = old_mini;
  const uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  const size_t keep = static_cast<size_t>(UnitsFor(size, unit));
  if (HRESULT hr = UpdateEntry(e, keep == 0 ? kEndOfChain : entry.start, size); FAILED(hr)) return hr;
  if (keep >= e->chain.size()) return S_OK;
  HRESULT hr = S_OK;
  if (keep > 0) hr = mini ? mini_fat_.Set(e->chain[keep - 1], kEndOfChain) : fat_.Set(e->chain[keep - 1], kEndOfChain);
  if (SUCCEEDED(hr)) hr = mini ? mini_fat_.Free(e->chain, keep) : fat_.Free(e->chain, keep);
  const uint32_t cut = keep > 0 ? e->chain[keep - 1] : kNoEntry;
  if (SUCCEEDED(hr)) hr = mini ? mini_fat_.Flush(cut) : fat_.Flush(cut);
  e->chain.resize(keep);
  if (SUCCEEDED(hr) && mini) hr = TrimMiniStream();
  return hr;
}

// Cuts free mini sectors off the end of the mini stream once they make up
// a good part of it (so that it does not shrink and grow by turns): the
// root entry's size first, then the end-of-chain mark, then the freed
// sectors; then the mini FAT sectors wholly past the end.
HRESULT FileEngine::TrimMiniStream() {
  std::vector<uint32_t>& chain = root_->chain;
  if (!root_->chain_loaded || chain.empty()) return S_OK;
  uint64_t used = 0;
  if (HRESULT hr = mini_fat_.UsedExtent(&used); FAILED(hr)) return hr;
  const uint64_t units_per_sector = kSectorSize / kMiniSectorSize;
  const size_t keep = static_cast<size_t>(UnitsFor(used, units_per_sector));
  const size_t spare = chain.size() - std::min(keep, chain.size());
  if (spare < std::max<size_t>(8, chain.size() / 4)) return S_OK;
  cfb::DirEntry root = dir_.entry(0);
  root.size = static_cast<uint64_t>(keep) * kSectorSize;
  if (keep == 0) root.start = kEndOfChain;
  dir_.Set(0, root);
  if (HRESULT hr = dir_.Write({0}); FAILED(hr)) return hr;
  if (keep > 0) {
    if (HRESULT hr = fat_.Set(chain[keep - 1], kEndOfChain); FAILED(hr)) return hr;
  }
  if (HRESULT hr = fat_.Free(chain, keep); FAILED(hr)) return hr;
  if (HRESULT hr = fat_.Flush(keep > 0 ? chain[keep - 1] : kNoEntry); FAILED(hr)) return hr;
  chain.resize(keep);
  return mini_fat_.CutAt(keep * units_per_sector);
}

HRESULT FileEngine::Space(SpaceUsage* out) {
  out->file_bytes = file_->size();
  uint64_t free_sectors = 0, free_units = 0;
  if (HRESULT hr = fat_.CountFree(file_->sector_count(), &free_sectors); FAILED(hr)) return hr;
  if (dir_.entry(0).size > 0) {
    if (HRESULT hr = PrepareMini(); FAILED(hr)) return hr;
    if (HRESULT hr = mini_fat_.CountFree(dir_.entry(0).size / kMiniSectorSize, &free_units); FAILED(hr)) return hr;
  }
  out->free_bytes = free_sectors * kSectorSize + free_units * kMiniSectorSize;
  return S_OK;
}

HRESULT FileEngine::Sync() {
  if (FAILED(broken_)) return broken_;
  return file_->Sync();
}

HRESULT FileEngine::MoveTo(const std::string& path) {
  if (FAILED(broken_)) return broken_;
  return file_->MoveTo(path);
}

}  // namespace vantrel::storage
