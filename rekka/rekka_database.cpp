#include "rekka/rekka_database.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/com/task_memory.h"
#include "platform/debug/debug_output.h"
#include "platform/text/utf.h"
#include "rekka/catalogue_check.h"
#include "rekka/catalogue_compactor.h"
#include "rekka/catalogue_salvage.h"
#include "rekka/catalogue_record.h"
#include "rekka/disc_listing.h"
#include "rekka/lookup_builder.h"
#include "rekka/lookup_form.h"
#include "rekka/open_waiting.h"
#include "rekka/wide_name.h"

namespace rekka {

using vantrel::debug::Printf;

namespace {

constexpr char kAccessMutexName[] = "Rekka_Access_Mutex";
constexpr uint32_t kInfoVersionValue = 11;

bool IsDiscKey(uint32_t key) { return key != 0 && key != 0xFFFFFFFFu; }

int64_t TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CRekkaDatabase::~CRekkaDatabase() {
  // A client that goes without unlocking must not leave the file and the
  // mutex held for the rest of the process.
  if (depth_ > 0) FinalUnlock();
}

HRESULT CRekkaDatabase::Create(const OLECHAR* path) {
  return Guarded([&] {
    if (!path) return E_INVALIDARG;
    if (attached()) return E_FAIL;
    std::string utf8 = vantrel::text::Utf16ToUtf8(WideView(path));
    HRESULT hr = CatalogueFile::CreateNew(utf8);
    if (FAILED(hr)) return hr;
    hr = vantrel::sync::NamedMutex::Open(kAccessMutexName, &mutex_);
    if (FAILED(hr)) return hr;
    path_ = utf8;
    return S_OK;
  });
}

HRESULT CRekkaDatabase::Open(const OLECHAR* path, uint32_t /*reserved*/) {
  return OpenAttached(path, false);
}

HRESULT CRekkaDatabase::OpenReadOnly(const OLECHAR* path) { return OpenAttached(path, true); }

HRESULT CRekkaDatabase::OpenAttached(const OLECHAR* path, bool read_only) {
  return Guarded([&] {
    if (!path) return E_INVALIDARG;
    if (attached()) return E_FAIL;
    HRESULT hr = vantrel::sync::NamedMutex::Open(kAccessMutexName, &mutex_);
    if (FAILED(hr)) return hr;
    path_ = vantrel::text::Utf16ToUtf8(WideView(path));
    if (path_.empty()) {
      mutex_.reset();
      return STG_E_FILENOTFOUND;
    }
    read_only_ = read_only;
    hr = LockPath();
    // The unlock rewrites "root" (and completes an interrupted write): when
    // that fails the file is not usable either, and the object stays free.
    if (SUCCEEDED(hr)) hr = Unlock();
    if (SUCCEEDED(hr)) return S_OK;
    path_.clear();
    mutex_.reset();
    read_only_ = false;
    return hr;
  });
}

HRESULT CRekkaDatabase::Close() {
  if (!attached()) return S_FALSE;
  // Closing while still locked gives the file and the mutex back rather
  // than keeping them held with no way to release them.
  if (depth_ > 0) FinalUnlock();
  path_.clear();
  mutex_.reset();
  read_only_ = false;
  return S_OK;
}

HRESULT CRekkaDatabase::Lock() {
  if (!attached()) return E_UNEXPECTED;
  return Guarded([&] { return LockPath(); });
}

HRESULT CRekkaDatabase::LockPath() {
  if (depth_ > 0) {
    ++depth_;
    return S_OK;
  }
  depth_ = 0;
  HRESULT hr = mutex_->Lock();
  if (FAILED(hr)) return hr;
  bool stamp_missing = false;
  // Held twice by this thread: another object of this thread has the file.
  // Read only: an interrupted write stays as it is, like everything else.
  hr = OpenCatalogueWaiting(path_, mutex_->Depth() == 1, &file_, &stamp_missing, !read_only_);
  if (FAILED(hr)) {
    file_.reset();
    mutex_->Unlock();
    return hr;
  }
  if (stamp_missing) Printf("Rekka: Could not read database time stamp. Zero assumed.\n");
  if (!file_->recovery_note().empty()) {
    Printf("Rekka: Interrupted write found: %s.\n", file_->recovery_note().c_str());
  }
  depth_ = 1;
  time_stamp_ = file_->time_stamp();
  Printf("Rekka: Database opened, time stamp %u.\n", time_stamp_);
  return S_OK;
}

HRESULT CRekkaDatabase::Unlock() {
  if (!attached() || depth_ <= 0) return E_UNEXPECTED;
  if (depth_ >= 2) {
    --depth_;
    return S_OK;
  }
  return FinalUnlock();
}

HRESULT CRekkaDatabase::FinalUnlock() {
  depth_ = 0;
  HRESULT hr = S_OK;
  if (file_ && read_only_) {
    file_.reset();
  } else if (file_) {
    // The changes of the whole access go to the file together here.
    hr = FlushWithLookupTables();
    if (SUCCEEDED(hr)) CompactIfSparse();
    if (SUCCEEDED(hr)) hr = file_->WriteRoot();
    if (SUCCEEDED(hr)) hr = file_->MakeDurable();
    time_stamp_ = file_->time_stamp();
    file_.reset();
  }
  if (mutex_) mutex_->Unlock();
  Printf("Rekka: Database closed, time stamp %u.\n", time_stamp_);
  return FAILED(hr) ? hr : S_OK;
}

// After an import (a batch of many discs) the tables the browser's tree and
// the list pages read, and the stored disc list, are made current at once,
// rather than by whoever reads next: built over the buckets in memory before
// they are written, they go into the new file when the batch rewrites the
// catalogue, else after the records. A save of a few discs leaves them
// stale: the pass would cost it more than the save. The tables are a cache,
// so a failure to build or store them is only noted.
HRESULT CRekkaDatabase::FlushWithLookupTables() {
  constexpr uint32_t kBatchDiscs = 32;
  if (file_->discs_changed() < kBatchDiscs) return file_->Flush();
  const std::vector<std::u16string> names{u"Artist", u"Category", u"Label"};
  std::vector<std::string> tables;
  std::string disc_list;
  if (FAILED(BuildLookupTables(file_.get(), names, &tables, &disc_list))) {
    Printf("Rekka: Could not rebuild the lookup tables.\n");
    return file_->Flush();
  }
  std::vector<std::pair<std::u16string, const std::string*>> derived;
  for (size_t i = 0; i < names.size(); ++i) derived.emplace_back(kLookupPrefix + names[i], &tables[i]);
  derived.emplace_back(kDiscListStream, &disc_list);
  bool written = false;
  HRESULT hr = file_->FlushWithDerived(derived, &written);
  for (size_t i = 0; SUCCEEDED(hr) && !written && i < derived.size(); ++i) {
    HRESULT stored = StoreStampedStream(file_.get(), derived[i].first, *derived[i].second);
    if (FAILED(stored)) Printf("Rekka: Could not store the lookup tables: 0x%08X.\n", static_cast<unsigned>(stored));
  }
  return hr;
}

// An access that left the file a quarter free (deletes, a batch through the
// journal into a file that had space free already) gives the space back. The
// catalogue is whole whether or not that works, so a failure is only noted.
void CRekkaDatabase::CompactIfSparse() {
  bool compacted = false;
  HRESULT hr = rekka::CompactIfSparse(file_.get(), &compacted);
  if (FAILED(hr)) Printf("Rekka: Could not compact the database: 0x%08X.\n", static_cast<unsigned>(hr));
  if (compacted) Printf("Rekka: Database compacted.\n");
}

HRESULT CRekkaDatabase::OpenRecord(uint32_t kind, uint32_t key, uint32_t /*reserved*/,
                                   ICatalogueRecord** record) {
  return Guarded([&]() -> HRESULT {
    if (!record) return E_INVALIDARG;
    *record = nullptr;
    bool global = kind == kRecordKindGlobal && key == 0;
    bool disc = kind == kRecordKindDisc && IsDiscKey(key);
    if (!global && !disc) return E_INVALIDARG;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    CCatalogueRecord* made = nullptr;
    HRESULT hr = CCatalogueRecord::NewObject(&made, this, kind, key, false);
    if (FAILED(hr)) return hr;
    vantrel::com::Ref<CCatalogueRecord> ref = vantrel::com::Ref<CCatalogueRecord>::Adopt(made);
    hr = global ? file_->ReadGlobal(made->fields()) : file_->FindDisc(key, made->fields());
    if (FAILED(hr)) return hr;
    *record = ref.Detach();
    return S_OK;
  });
}

HRESULT CRekkaDatabase::CreateRecord(uint32_t kind, uint32_t key, ICatalogueRecord** record) {
  return Guarded([&]() -> HRESULT {
    if (!record) return E_INVALIDARG;
    *record = nullptr;
    if (kind != kRecordKindDisc || !IsDiscKey(key)) return E_INVALIDARG;
    CCatalogueRecord* made = nullptr;
    HRESULT hr = CCatalogueRecord::NewObject(&made, this, kind, key, true);
    if (FAILED(hr)) return hr;
    *record = made;
    return S_OK;
  });
}

HRESULT CRekkaDatabase::DeleteRecord(uint32_t kind, uint32_t key) {
  return Guarded([&]() -> HRESULT {
    if (kind != kRecordKindDisc || !IsDiscKey(key)) return E_INVALIDARG;
    if (!attached()) return E_UNEXPECTED;
    if (read_only_) return E_CATALOGUE_READONLY;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    return lock.Finish(file_->DeleteDisc(key));
  });
}

HRESULT CRekkaDatabase::StoreRecord(uint32_t kind, uint32_t key, const FieldList& fields) {
  return Guarded([&]() -> HRESULT {
    if (!attached()) return E_UNEXPECTED;
    if (read_only_) return E_CATALOGUE_READONLY;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    return lock.Finish(kind == kRecordKindGlobal ? file_->WriteGlobal(fields)
                                                 : file_->SaveDisc(key, fields));
  });
}

HRESULT CRekkaDatabase::PutAttachment(uint32_t key, std::u16string_view name, const void* data,
                                      uint32_t count) {
  return Guarded([&]() -> HRESULT {
    if (read_only_) return E_CATALOGUE_READONLY;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    return lock.Finish(file_->PutAttachment(key, name, data, count));
  });
}

HRESULT CRekkaDatabase::GetAttachment(uint32_t key, std::u16string_view name, std::string* data,
                                      uint64_t* size) {
  return Guarded([&]() -> HRESULT {
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    return file_->GetAttachment(key, name, data, size);
  });
}

HRESULT CRekkaDatabase::DeleteAttachment(uint32_t key, std::u16string_view name) {
  return Guarded([&]() -> HRESULT {
    if (read_only_) return E_CATALOGUE_READONLY;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    return lock.Finish(file_->DeleteAttachment(key, name));
  });
}

HRESULT CRekkaDatabase::EnumKeys(uint32_t kind, uint32_t capacity, uint32_t* keys,
                                 uint32_t* total) {
  return Guarded([&]() -> HRESULT {
    if (kind != kRecordKindDisc || !keys || !total) return E_INVALIDARG;
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    std::vector<uint32_t> all;
    HRESULT hr = S_OK;
    if (read_only_) {
      ReadableDiscIds(file_.get(), &all);
    } else {
      hr = file_->ListKeys(&all);
    }
    if (FAILED(hr)) return hr;
    size_t n = std::min<size_t>(capacity, all.size());
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), keys);
    *total = static_cast<uint32_t>(all.size());
    return S_OK;
  });
}

namespace {

// The file at `path` opened for inspection, under the access mutex: an
// interrupted write is left as it is.
struct InspectedFile {
  std::unique_ptr<vantrel::sync::NamedMutex> mutex;
  bool locked = false;
  std::unique_ptr<CatalogueFile> file;
  bool stamp_missing = false;

  HRESULT Open(const std::string& path) {
    HRESULT hr = vantrel::sync::NamedMutex::Open(kAccessMutexName, &mutex);
    if (SUCCEEDED(hr)) hr = mutex->Lock();
    if (FAILED(hr)) return hr;
    locked = true;
    return OpenCatalogueWaiting(path, mutex->Depth() == 1, &file, &stamp_missing, false);
  }
  ~InspectedFile() {
    file.reset();
    if (locked) mutex->Unlock();
  }
};

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) || a == b;
}

}  // namespace

HRESULT CRekkaDatabase::CheckFile(const OLECHAR* path, uint32_t depth, CatalogueCheckReport* report) {
  return Guarded([&]() -> HRESULT {
    if (report) *report = CatalogueCheckReport{};
    if (IsNullOrEmpty(path) || depth > kCatalogueCheckRecords) return E_INVALIDARG;
    InspectedFile inspected;
    HRESULT hr = inspected.Open(vantrel::text::Utf16ToUtf8(WideView(path)));
    if (FAILED(hr)) return hr;
    CheckFindings f;
    CheckCatalogue(inspected.file.get(), inspected.stamp_missing,
                   depth == kCatalogueCheckRecords ? CheckDepth::kRecords : CheckDepth::kStructure, &f);
    FillCheckReport(f, report);
    for (const std::string& d : f.damage) Printf("Rekka: Damage: %s.\n", d.c_str());
    return f.sound() ? S_OK : S_FALSE;
  });
}

HRESULT CRekkaDatabase::SaveRepairedCopy(const OLECHAR* target, ICatalogueProgress* progress,
                                         CatalogueCheckReport* report) {
  return Guarded([&]() -> HRESULT {
    if (report) *report = CatalogueCheckReport{};
    if (!attached()) return E_UNEXPECTED;
    if (IsNullOrEmpty(target)) return E_INVALIDARG;
    const std::string to = vantrel::text::Utf16ToUtf8(WideView(target));
    if (SameFile(to, path_)) return E_INVALIDARG;
    InspectedFile inspected;
    HRESULT hr = inspected.Open(path_);
    if (FAILED(hr)) return hr;
    CheckFindings f;
    hr = WriteRepairedCopy(inspected.file.get(), inspected.stamp_missing, to, progress, &f);
    FillCheckReport(f, report);
    return hr;
  });
}

HRESULT CRekkaDatabase::GetInfo(uint32_t item, uint32_t size, void* buffer, uint32_t* written) {
  if (size == 0 || !buffer) return E_INVALIDARG;
  if (item != kCatalogueInfoVersion) return E_INVALIDARG;
  if (size < 4) return E_OUTOFMEMORY;
  uint32_t value = kInfoVersionValue;
  std::memcpy(buffer, &value, 4);
  if (written) *written = 4;
  return S_OK;
}

HRESULT CRekkaDatabase::GetTimeStamp(uint32_t* stamp) {
  if (!stamp) return E_INVALIDARG;
  if (!attached()) return E_UNEXPECTED;
  return Guarded([&]() -> HRESULT {
    if (depth_ > 0) {
      *stamp = file_->time_stamp();
      return S_OK;
    }
    // Opened and closed as a page is read: without the closing rewrite of
    // "root", so that asking is no change a watcher of the file would see.
    HRESULT hr = mutex_->Lock();
    if (FAILED(hr)) return hr;
    std::unique_ptr<CatalogueFile> file;
    bool stamp_missing = false;
    hr = OpenCatalogueWaiting(path_, mutex_->Depth() == 1, &file, &stamp_missing);
    if (SUCCEEDED(hr)) *stamp = file->time_stamp();
    file.reset();
    mutex_->Unlock();
    return hr;
  });
}

namespace {

// The caller-owned results of GetLookup for one name, freed again when a
// later name fails.
void FreeLookupResult(uint32_t n, VARIANT* values, uint32_t** key_lists) {
  if (values) {
    for (uint32_t i = 0; i < n; ++i) VariantClear(&values[i]);
    CoTaskMemFree(values);
  }
  if (key_lists) {
    for (uint32_t i = 0; i < n; ++i) CoTaskMemFree(key_lists[i]);
    CoTaskMemFree(key_lists);
  }
}

HRESULT FillLookupResult(const std::vector<LookupGroupView>& groups, VARIANT** values_out,
                         uint32_t*** keys_out) {
  auto n = static_cast<uint32_t>(groups.size());
  auto* values = static_cast<VARIANT*>(CoTaskMemAlloc(sizeof(VARIANT) * n));
  uint32_t** lists = nullptr;
  if (!values) return E_OUTOFMEMORY;
  for (uint32_t i = 0; i < n; ++i) VariantInit(&values[i]);
  if (keys_out) {
    lists = static_cast<uint32_t**>(CoTaskMemAlloc(sizeof(uint32_t*) * n));
    if (!lists) {
      FreeLookupResult(n, values, nullptr);
      return E_OUTOFMEMORY;
    }
    std::fill(lists, lists + n, nullptr);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const LookupGroupView& g = groups[i];
    if (g.kind == kKindText) {
      values[i].vt = VT_BSTR;
      values[i].bstrVal = vantrel::com::BstrFromUtf8(g.text);
      if (!values[i].bstrVal) values[i].vt = VT_EMPTY;
    } else if (g.kind == kKindInteger) {
      values[i].vt = VT_I4;
      values[i].lVal = g.integer;
    }
    if (lists) {
      auto* keys = static_cast<uint32_t*>(CoTaskMemAlloc(sizeof(uint32_t) * (g.key_count + size_t{1})));
      if (!keys) {
        FreeLookupResult(n, values, lists);
        return E_OUTOFMEMORY;
      }
      std::memcpy(keys, g.keys, size_t{g.key_count} * 4);  // little-endian host
      keys[g.key_count] = 0;
      lists[i] = keys;
    }
  }
  *values_out = values;
  if (keys_out) *keys_out = lists;
  return S_OK;
}

}  // namespace

HRESULT CRekkaDatabase::GetLookup(uint32_t kind, uint32_t flags, uint32_t count,
                                  const OLECHAR* const* names, uint32_t* counts,
                                  VARIANT** values, uint32_t*** key_lists) {
  if (kind != kRecordKindDisc || flags != 0 || count == 0 || !names || !counts || !values) {
    return E_INVALIDARG;
  }
  return Guarded([&]() -> HRESULT {
    for (uint32_t i = 0; i < count; ++i) {
      counts[i] = 0;
      values[i] = nullptr;
      if (key_lists) key_lists[i] = nullptr;
    }
    int64_t start = TickMs();
    Printf("PROFILE: 0 ms.\n");
    ScopedLock lock(this);
    if (FAILED(lock.result())) return lock.result();
    for (uint32_t i = 0; i < count; ++i) {
      if (IsNullOrEmpty(names[i])) return E_INVALIDARG;
    }
    if (read_only_) {
      // Made in memory from what can be read; the stored tables may name
      // discs that are lost.
      std::vector<std::u16string> wanted;
      for (uint32_t i = 0; i < count; ++i) wanted.emplace_back(WideView(names[i]));
      std::vector<std::string> tables;
      BuildReadableLookupTables(file_.get(), wanted, &tables);
      Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Lookup tables built");
      size_t next = 0;
      HRESULT hr = LoadLookups(count, names, counts, values, key_lists,
                               [&](const std::u16string&, std::string* bytes) {
                                 *bytes = std::move(tables[next++]);
                                 return S_OK;
                               });
      if (FAILED(hr)) return hr;
      Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Lookup tables loaded!");
      return S_OK;
    }
    std::vector<std::u16string> stale;
    for (uint32_t i = 0; i < count; ++i) {
      std::u16string name(WideView(names[i]));
      if (std::find(stale.begin(), stale.end(), name) != stale.end()) continue;
      if (!StampedStreamIsCurrent(kLookupPrefix + name)) {
        Printf("Rekka: Index '%s' is obsolete, rebuild forced.\n",
               vantrel::text::Utf16ToUtf8(name).c_str());
        stale.push_back(std::move(name));
      }
    }
    // The tables are a cache: one that did not reach the disk is found
    // stale and rebuilt at its next use, so the unlock's result is not ours.
    // The pass reads every record, so a stale disc list comes along.
    if (!stale.empty()) {
      HRESULT hr = RebuildLookupTables(file_.get(), stale, !StampedStreamIsCurrent(kDiscListStream));
      if (FAILED(hr)) return hr;
    }
    Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Lookup tables built");
    HRESULT hr = LoadLookups(count, names, counts, values, key_lists,
                             [&](const std::u16string& name, std::string* bytes) {
                               vantrel::storage::StreamPtr stream;
                               HRESULT opened = file_->root()->OpenStream(kLookupPrefix + name, &stream);
                               return SUCCEEDED(opened) ? CatalogueFile::ReadAll(stream.get(), bytes) : opened;
                             });
    if (FAILED(hr)) return hr;
    Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Lookup tables loaded!");
    return S_OK;
  });
}

bool CRekkaDatabase::StampedStreamIsCurrent(const std::u16string& stream_name) {
  vantrel::storage::StreamPtr stream;
  uint32_t stamp = 0, got = 0;
  return SUCCEEDED(file_->root()->OpenStream(stream_name, &stream)) && SUCCEEDED(stream->Read(&stamp, 4, &got)) &&
         got == 4 && stamp == file_->time_stamp();
}

HRESULT CRekkaDatabase::LoadLookups(
    uint32_t count, const OLECHAR* const* names, uint32_t* counts, VARIANT** values,
    uint32_t*** key_lists,
    const std::function<HRESULT(const std::u16string& name, std::string* bytes)>& table) {
  auto free_done = [&](uint32_t done) {
    for (uint32_t i = 0; i < done; ++i) {
      FreeLookupResult(counts[i], values[i], key_lists ? key_lists[i] : nullptr);
      counts[i] = 0;
      values[i] = nullptr;
      if (key_lists) key_lists[i] = nullptr;
    }
  };
  std::string bytes;
  std::vector<LookupGroupView> groups;
  for (uint32_t i = 0; i < count; ++i) {
    HRESULT hr = table(std::u16string(WideView(names[i])), &bytes);
    uint32_t stamp = 0;
    if (SUCCEEDED(hr) && !Ok(DecodeLookupTable(bytes, &stamp, &groups))) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = FillLookupResult(groups, &values[i], key_lists ? &key_lists[i] : nullptr);
    if (FAILED(hr)) {
      free_done(i);
      return hr;
    }
    counts[i] = static_cast<uint32_t>(groups.size());
  }
  return S_OK;
}

}  // namespace rekka
