// The engine behind the handles of one open compound file: the sector file,
// header, FAT, mini FAT, directory and the in-memory element tree, and every
// operation on elements and stream bytes, with its writes ordered for crash
// safety (see FORMAT.md). Internal to platform_storage.
//
// Opening reads only the header and the root entry. Elements are
// found by walking a storage's sibling tree from its child link, reading the
// directory entries on the way; each entry met is checked then (type, name,
// size, a loop on the way, an entry of another storage's tree), and a
// storage's whole tree is walked and checked (entries reached twice,
// duplicate names) when it is enumerated.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/directory.h"
#include "platform/storage/lazy_chain.h"
#include "platform/storage/mini_allocation_table.h"
#include "platform/storage/sector_file.h"

namespace vantrel::storage {

// One element (storage or stream) of the open file, shared by its handles.
// Its directory entry index changes when the tree copies the entry.
// A storage's children are learnt as they are looked up; `listed` tells that
// its whole sibling tree was walked, so that `children` holds all of them.
struct Element {
  uint32_t id = 0;
  cfb::EntryType type = cfb::EntryType::Stream;
  bool removed = false;
  bool listed = false;
  std::map<std::u16string, std::shared_ptr<Element>, cfb::NameLess> children;
  bool chain_loaded = false;
  std::vector<uint32_t> chain;  // sectors, or mini sectors for a stream in the mini stream

  bool is_stream() const { return type == cfb::EntryType::Stream; }
};

class FileEngine {
 public:
  static HRESULT Create(const std::string& path, const OpenOptions& options, std::shared_ptr<FileEngine>* out);
  static HRESULT Open(const std::string& path, const OpenOptions& options, std::shared_ptr<FileEngine>* out);

  // S_OK, or the write error that made the file unusable.
  HRESULT health() const { return broken_; }
  const std::shared_ptr<Element>& root() const { return root_; }

  // Element operations on storage `parent`.
  HRESULT Find(Element* parent, const std::u16string& name, std::shared_ptr<Element>* out);
  HRESULT CreateElement(Element* parent, const std::u16string& name, cfb::EntryType type,
                        std::shared_ptr<Element>* out);
  HRESULT Destroy(Element* parent, const std::u16string& name);
  HRESULT List(Element* parent, std::vector<ElementInfo>* out);
  // List, leaving out damaged entries and what hangs below them (S_FALSE).
  HRESULT ListReadable(Element* parent, std::vector<ElementInfo>* out);

  // Stream operations.
  uint64_t SizeOf(const Element* stream) const { return dir_.entry(stream->id).size; }
  HRESULT Prepare(Element* stream);  // validates the stream's chain
  HRESULT Read(Element* stream, uint64_t pos, void* buffer, uint32_t count, uint32_t* read);
  HRESULT Write(Element* stream, uint64_t pos, const void* data, uint32_t count);
  HRESULT Resize(Element* stream, uint64_t size);
  HRESULT Sync();
  HRESULT MoveTo(const std::string& path);
  HRESULT Space(SpaceUsage* out);

  // For tests and the benchmark.
  size_t loaded_fat_sectors() const { return fat_.loaded_sectors(); }
  size_t loaded_mini_fat_sectors() const { return mini_fat_.loaded_sectors(); }
  uint64_t mini_stream_size() const { return dir_.entry(0).size; }

 private:
  // Bytes a new unit run is filled with: `base` for stream bytes
  // [0, base_len), then `data` over [pos, pos + n); zeros elsewhere.
  struct Content {
    const uint8_t* base = nullptr;
    uint64_t base_len = 0;
    const uint8_t* data = nullptr;
    uint64_t pos = 0;
    uint64_t n = 0;
    void Fill(uint64_t offset, uint8_t* out, size_t len) const;
  };

  explicit FileEngine(std::unique_ptr<SectorFile> file);
  HRESULT LoadExisting();
  HRESULT InitNew();
  HRESULT WriteHeader();
  HRESULT Broken(HRESULT hr);
  // Broken(hr), except for damage found before anything was written.
  HRESULT BrokenIfWritten(uint64_t write_calls_before, HRESULT hr);

  // The element tree, learnt lazily.
  HRESULT Reach(uint32_t storage, uint32_t id, const cfb::DirEntry** out);
  HRESULT Adopt(Element* parent, uint32_t id, std::shared_ptr<Element>* out);
  HRESULT LoadChildren(Element* storage);
  HRESULT LoadReachableChildren(Element* storage);
  HRESULT MarkAllReachable();
  uint32_t StartWalk();
  bool Visited(uint32_t id, uint32_t walk);
  Element*& Slot(uint32_t id);
  uint32_t& Owner(uint32_t id);

  static bool IsMiniSize(uint64_t size) { return size < cfb::kMiniStreamCutoff; }
  HRESULT LoadChain(Element* e);
  // Before the mini stream changes: the mini FAT and its whole chain.
  HRESULT PrepareMini();
  HRESULT PrepareMiniReading();
  // Where a unit (a sector, or a mini sector of the mini stream) lies in the file.
  HRESULT UnitOffset(bool mini, uint32_t unit, uint64_t* offset);
  bool UnitAt(bool mini, uint32_t unit, uint64_t offset);
  HRESULT Transfer(bool mini, const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buffer, size_t n,
                   bool write);
  HRESULT WriteUnits(bool mini, const std::vector<uint32_t>& units, uint64_t first_offset, const Content& content);
  HRESULT AllocateUnits(bool mini, uint32_t count, std::vector<uint32_t>* out, uint32_t after = cfb::kNoEntry);
  HRESULT TrimMiniStream();
  HRESULT EnsureMiniCapacity(uint64_t units);
  HRESULT UpdateEntry(Element* e, uint32_t start, uint64_t size);
  HRESULT GrowTo(Element* e, uint64_t size, const Content& content);
  HRESULT ShrinkTo(Element* e, uint64_t size);
  HRESULT Unhook(Element* parent, const std::shared_ptr<Element>& child);
  void Moved(uint32_t from, uint32_t to);

  std::unique_ptr<SectorFile> file_;
  cfb::Header header_;
  AllocationTable fat_;
  MiniAllocationTable mini_fat_;
  Directory dir_;
  // The mini stream's chain as far as reads walked it, until root_'s chain
  // is loaded whole for a change.
  LazyChain mini_sectors_;
  bool mini_sectors_started_ = false;
  std::shared_ptr<Element> root_;
  std::vector<Element*> by_id_;   // element of each directory entry learnt
  std::vector<uint32_t> owner_;   // storage whose tree each entry met belongs to
  std::vector<uint32_t> visits_;  // walk that last visited each entry
  uint32_t walk_ = 0;
  HRESULT broken_ = S_OK;
};

}  // namespace vantrel::storage
