// An in-memory ICatalogue for the access layer's and the engine's tests:
// records are private copies stored back by Save, as in the real server, and
// any record can be made to fail to open.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "include/catalogue.h"
#include "platform/com/component.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace tunebay::testing {

using Fields = std::map<std::u16string, std::pair<int, std::u16string>>;  // type tag: VT_I4 or VT_BSTR

struct FakeStore {
  std::map<std::pair<uint32_t, uint32_t>, Fields> records;  // (kind, key)
  std::set<std::pair<uint32_t, uint32_t>> failing;          // OpenRecord and CreateRecord fail
  bool fail_open_catalogue = false;
  bool fail_disc_records = false;  // every disc record fails
  HRESULT fail_save = S_OK;        // what Save and Unlock answer
  HRESULT fail_unlock = S_OK;
  HRESULT fail_lock = S_OK;         // another program holds the file
  int opens = 0, saves = 0, locks = 0, unlocks = 0, live_records = 0;
  std::string opened_path;

  // Values as the tests read and write them directly.
  void SetInt(uint32_t kind, uint32_t key, const std::string& name, int value) {
    records[{kind, key}][vantrel::text::Utf8ToUtf16(name)] = {VT_I4, vantrel::com::FormatInt32(value)};
  }
  void SetText(uint32_t kind, uint32_t key, const std::string& name, const std::u16string& value) {
    records[{kind, key}][vantrel::text::Utf8ToUtf16(name)] = {VT_BSTR, value};
  }
  void SetSetting(const std::string& name, int value) { SetInt(kRecordKindGlobal, 0, name, value); }
  void SetSetting(const std::string& name, const std::string& value) {
    SetText(kRecordKindGlobal, 0, name, vantrel::text::Utf8ToUtf16(value));
  }
  bool Has(uint32_t kind, uint32_t key, const std::string& name) const {
    auto r = records.find({kind, key});
    return r != records.end() && r->second.count(vantrel::text::Utf8ToUtf16(name)) != 0;
  }
  std::u16string Text(uint32_t kind, uint32_t key, const std::string& name) const {
    auto r = records.find({kind, key});
    if (r == records.end()) return u"<no record>";
    auto f = r->second.find(vantrel::text::Utf8ToUtf16(name));
    return f == r->second.end() ? u"<missing>" : f->second.second;
  }
  std::string Disc(uint32_t id, const std::string& name) const {
    return vantrel::text::Utf16ToUtf8(Text(kRecordKindDisc, id, name));
  }
  int DiscInt(uint32_t id, const std::string& name) const {
    int32_t n = -999999;
    vantrel::com::ParseInt32(Text(kRecordKindDisc, id, name), &n);
    return n;
  }
};

class FakeRecord final
    : public vantrel::com::Object<FakeRecord, vantrel::com::Implements<ICatalogueRecord, IID_ICatalogueRecord>> {
 public:
  FakeRecord(std::shared_ptr<FakeStore> store, uint32_t kind, uint32_t key)
      : store_(std::move(store)), kind_(kind), key_(key), fields_(store_->records[{kind, key}]) {
    ++store_->live_records;
  }
  ~FakeRecord() override { --store_->live_records; }

  HRESULT PutField(const OLECHAR* name, const VARIANT* value) override {
    if (!name || !*name) return E_INVALIDARG;
    if (value->vt == VT_I4) {
      fields_[name] = {VT_I4, vantrel::com::FormatInt32(value->lVal)};
    } else if (value->vt == VT_BSTR) {
      fields_[name] = {VT_BSTR, std::u16string(vantrel::com::BstrView(value->bstrVal))};
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }
  HRESULT GetField(const OLECHAR* name, VARIANT* value) override {
    auto f = fields_.find(name);
    if (f == fields_.end()) return E_FAIL;
    if (f->second.first == VT_I4) {
      int32_t n = 0;
      vantrel::com::ParseInt32(f->second.second, &n);
      *value = vantrel::com::MakeInt32Variant(n);
    } else {
      *value = vantrel::com::MakeTextVariant(f->second.second);
    }
    return S_OK;
  }
  HRESULT PutFieldByHash(uint32_t, const VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetFieldByHash(uint32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT DeleteField(const OLECHAR* name) override { return fields_.erase(name) ? S_OK : S_FALSE; }
  HRESULT DeleteFieldByHash(uint32_t) override { return E_NOTIMPL; }
  HRESULT Reserved(uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT PutBinary(const OLECHAR*, const void*, uint32_t) override { return E_NOTIMPL; }
  HRESULT GetBinary(const OLECHAR*, uint32_t*, void**) override { return E_NOTIMPL; }
  HRESULT DeleteBinary(const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT Save() override {
    if (FAILED(store_->fail_save)) return store_->fail_save;
    ++store_->saves;
    store_->records[{kind_, key_}] = fields_;
    return S_OK;
  }
  HRESULT GetKey(uint32_t* kind, uint32_t* key) override {
    if (kind) *kind = kind_;
    if (key) *key = key_;
    return S_OK;
  }

 private:
  std::shared_ptr<FakeStore> store_;
  uint32_t kind_, key_;
  Fields fields_;
};

class FakeCatalogue final
    : public vantrel::com::Object<FakeCatalogue, vantrel::com::Implements<ICatalogue, IID_ICatalogue>> {
 public:
  explicit FakeCatalogue(std::shared_ptr<FakeStore> store) : store_(std::move(store)) {}

  HRESULT Create(const OLECHAR* path) override { return Open(path, 0); }
  HRESULT Open(const OLECHAR* path, uint32_t) override {
    if (store_->fail_open_catalogue) return STG_E_FILENOTFOUND;
    store_->opened_path = vantrel::text::Utf16ToUtf8(path);
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT OpenRecord(uint32_t kind, uint32_t key, uint32_t, ICatalogueRecord** record) override {
    ++store_->opens;
    *record = nullptr;
    if (store_->failing.count({kind, key}) || (kind == kRecordKindDisc && store_->fail_disc_records)) {
      return STG_E_SHAREVIOLATION;
    }
    if (!store_->records.count({kind, key}) && kind != kRecordKindGlobal) return E_FAIL;
    *record = New(kind, key);
    return S_OK;
  }
  HRESULT CreateRecord(uint32_t kind, uint32_t key, ICatalogueRecord** record) override {
    *record = nullptr;
    if (store_->failing.count({kind, key}) || (kind == kRecordKindDisc && store_->fail_disc_records)) {
      return STG_E_SHAREVIOLATION;
    }
    *record = New(kind, key);
    return S_OK;
  }
  HRESULT DeleteRecord(uint32_t kind, uint32_t key) override {
    store_->records.erase({kind, key});
    return S_OK;
  }
  HRESULT Lock() override {
    if (FAILED(store_->fail_lock)) return store_->fail_lock;
    ++store_->locks;
    return S_OK;
  }
  HRESULT Unlock() override {
    ++store_->unlocks;
    return store_->fail_unlock;
  }
  HRESULT EnumKeys(uint32_t, uint32_t, uint32_t*, uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetLookup(uint32_t, uint32_t, uint32_t, const OLECHAR* const*, uint32_t*, VARIANT**,
                    uint32_t***) override {
    return E_NOTIMPL;
  }
  HRESULT GetInfo(uint32_t, uint32_t, void*, uint32_t*) override { return E_NOTIMPL; }

 private:
  ICatalogueRecord* New(uint32_t kind, uint32_t key) {
    auto* record = new FakeRecord(store_, kind, key);
    record->AddRef();
    return record;
  }
  std::shared_ptr<FakeStore> store_;
};

// A factory for CatalogueAccess that makes fake databases over one store.
inline auto FakeFactory(std::shared_ptr<FakeStore> store) {
  return [store](vantrel::com::Ref<ICatalogue>* out) {
    *out = vantrel::com::Ref<ICatalogue>::Share(new FakeCatalogue(store));
    return S_OK;
  };
}

}  // namespace tunebay::testing
