// CRekkaDatabase: the catalogue database object (class "Rekka.Database").
// Attached to one catalogue path by Open or Create; the file is open only
// between the outermost Lock and Unlock, under the system-wide mutex
// "Rekka_Access_Mutex". Record objects (CCatalogueRecord) are private copies
// that call back into their database to store themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "include/catalogue.h"
#include "include/catalogue_repair.h"
#include "platform/com/component.h"
#include "platform/sync/named_mutex.h"
#include "rekka/catalogue_file.h"
#include "rekka/field_list.h"

namespace rekka {

class CRekkaDatabase final
    : public vantrel::com::Object<CRekkaDatabase,
                                  vantrel::com::Implements<ICatalogue, IID_ICatalogue>,
                                  vantrel::com::Implements<ICatalogueRepair, IID_ICatalogueRepair>,
                                  vantrel::com::Implements<ICatalogueChanges, IID_ICatalogueChanges>> {
 public:
  CRekkaDatabase() = default;
  ~CRekkaDatabase() override;

  // ICatalogue
  HRESULT Create(const OLECHAR* path) override;
  HRESULT Open(const OLECHAR* path, uint32_t reserved) override;
  HRESULT Close() override;
  HRESULT OpenRecord(uint32_t kind, uint32_t key, uint32_t reserved,
                     ICatalogueRecord** record) override;
  HRESULT CreateRecord(uint32_t kind, uint32_t key, ICatalogueRecord** record) override;
  HRESULT DeleteRecord(uint32_t kind, uint32_t key) override;
  HRESULT Lock() override;
  HRESULT Unlock() override;
  HRESULT EnumKeys(uint32_t kind, uint32_t capacity, uint32_t* keys, uint32_t* total) override;
  HRESULT GetLookup(uint32_t kind, uint32_t flags, uint32_t count, const OLECHAR* const* names,
                    uint32_t* counts, VARIANT** values, uint32_t*** key_lists) override;
  HRESULT GetInfo(uint32_t item, uint32_t size, void* buffer, uint32_t* written) override;

  // ICatalogueRepair
  HRESULT CheckFile(const OLECHAR* path, uint32_t depth, CatalogueCheckReport* report) override;
  HRESULT OpenReadOnly(const OLECHAR* path) override;
  HRESULT IsReadOnly() override { return read_only_ ? S_OK : S_FALSE; }
  HRESULT SaveRepairedCopy(const OLECHAR* target, ICatalogueProgress* progress,
                           CatalogueCheckReport* report) override;

  // ICatalogueChanges
  HRESULT GetTimeStamp(uint32_t* stamp) override;

  // For record objects. Each locks and unlocks around its work.
  HRESULT StoreRecord(uint32_t kind, uint32_t key, const FieldList& fields);
  HRESULT PutAttachment(uint32_t key, std::u16string_view name, const void* data, uint32_t count);
  HRESULT GetAttachment(uint32_t key, std::u16string_view name, std::string* data,
                        uint64_t* size);
  HRESULT DeleteAttachment(uint32_t key, std::u16string_view name);

 private:
  bool attached() const { return !path_.empty(); }
  HRESULT LockPath();
  HRESULT FinalUnlock();
  HRESULT FlushWithLookupTables();
  void CompactIfSparse();
  // Whether a cache stream (a lookup table, the disc list) holds the current
  // time stamp in its first DWORD.
  bool StampedStreamIsCurrent(const std::u16string& stream_name);
  // Fills the results from the encoded table of each name.
  HRESULT LoadLookups(uint32_t count, const OLECHAR* const* names, uint32_t* counts,
                      VARIANT** values, uint32_t*** key_lists,
                      const std::function<HRESULT(const std::u16string& name, std::string* bytes)>& table);
  HRESULT OpenAttached(const OLECHAR* path, bool read_only);

  std::string path_;  // UTF-8; empty = not attached
  std::unique_ptr<vantrel::sync::NamedMutex> mutex_;
  int32_t depth_ = 0;
  bool read_only_ = false;  // attached by OpenReadOnly: nothing is written
  uint32_t time_stamp_ = 0;
  std::unique_ptr<CatalogueFile> file_;  // while depth_ > 0
};

// Takes the lock for one operation. An operation that wrote ends it with
// Finish, so that a failing outermost unlock (the rewrite of "root", the
// flush to the disk) is its result; otherwise the lock is given back at
// scope exit.
class ScopedLock {
 public:
  explicit ScopedLock(CRekkaDatabase* db) : db_(db), hr_(db->Lock()) {}
  ~ScopedLock() {
    if (SUCCEEDED(hr_) && !finished_) db_->Unlock();
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  HRESULT result() const { return hr_; }

  // Unlocks and returns `work` when it failed, else the unlock's failure,
  // else `work`.
  HRESULT Finish(HRESULT work) {
    if (FAILED(hr_) || finished_) return FAILED(work) ? work : hr_;
    finished_ = true;
    HRESULT unlocked = db_->Unlock();
    return FAILED(work) || SUCCEEDED(unlocked) ? work : unlocked;
  }

 private:
  CRekkaDatabase* db_;
  HRESULT hr_;
  bool finished_ = false;
};

}  // namespace rekka
