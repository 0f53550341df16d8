#include "rekka/catalogue_record.h"

#include <cstring>

#include "platform/com/task_memory.h"
#include "platform/com/variant.h"
#include "rekka/wide_name.h"

namespace rekka {

CCatalogueRecord::CCatalogueRecord(CRekkaDatabase* owner, uint32_t kind, uint32_t key,
                                   bool modified)
    : owner_ref_(vantrel::com::Ref<ICatalogue>::Share(owner)),
      owner_(owner),
      kind_(kind),
      key_(key),
      modified_(modified) {}

HRESULT CCatalogueRecord::Put(uint32_t hash, const VARIANT* value) {
  if (!value) return E_INVALIDARG;
  if (value->vt == VT_I4) {
    fields_.PutInteger(hash, value->lVal);
  } else if (value->vt == VT_BSTR) {
    fields_.PutText(hash, vantrel::com::Utf8FromBstr(value->bstrVal));
  } else {
    return E_INVALIDARG;
  }
  modified_ = true;
  return S_OK;
}

HRESULT CCatalogueRecord::PutField(const OLECHAR* name, const VARIANT* value) {
  if (IsNullOrEmpty(name)) return E_INVALIDARG;
  return Guarded([&] { return Put(HashOfWideName(name), value); });
}

HRESULT CCatalogueRecord::PutFieldByHash(uint32_t hash, const VARIANT* value) {
  return Guarded([&] { return Put(hash, value); });
}

HRESULT CCatalogueRecord::ValueOf(const FieldEntry& entry, VARIANT* value) const {
  if (entry.kind == kKindInteger) {
    value->vt = VT_I4;
    value->lVal = entry.integer;
    return S_OK;
  }
  BSTR text = vantrel::com::BstrFromUtf8(fields_.TextOf(entry));
  if (!text) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = text;
  return S_OK;
}

HRESULT CCatalogueRecord::GetFieldByHash(uint32_t hash, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  return Guarded([&]() -> HRESULT {
    const FieldEntry* e = fields_.Find(hash);
    if (!e) return E_FAIL;
    return ValueOf(*e, value);
  });
}

HRESULT CCatalogueRecord::GetFieldCount(uint32_t* count) {
  if (!count) return E_INVALIDARG;
  *count = static_cast<uint32_t>(fields_.size());
  return S_OK;
}

HRESULT CCatalogueRecord::GetFieldAt(uint32_t index, uint32_t* hash, VARIANT* value) {
  if (!hash || !value || index >= fields_.size()) return E_INVALIDARG;
  return Guarded([&]() -> HRESULT {
    const FieldEntry& e = fields_.entries()[index];
    *hash = e.hash;
    return ValueOf(e, value);
  });
}

HRESULT CCatalogueRecord::GetField(const OLECHAR* name, VARIANT* value) {
  if (IsNullOrEmpty(name) || !value) return E_INVALIDARG;
  return Guarded([&] { return GetFieldByHash(HashOfWideName(name), value); });
}

HRESULT CCatalogueRecord::DeleteFieldByHash(uint32_t hash) {
  if (!fields_.Delete(hash)) return S_FALSE;
  modified_ = true;
  return S_OK;
}

HRESULT CCatalogueRecord::DeleteField(const OLECHAR* name) {
  if (IsNullOrEmpty(name)) return E_INVALIDARG;
  return Guarded([&] { return DeleteFieldByHash(HashOfWideName(name)); });
}

HRESULT CCatalogueRecord::Reserved(uint32_t, uint32_t, uint32_t) { return E_NOTIMPL; }

HRESULT CCatalogueRecord::PutBinary(const OLECHAR* name, const void* data, uint32_t count) {
  if (IsNullOrEmpty(name) || (!data && count != 0)) return E_INVALIDARG;
  if (kind_ != kRecordKindDisc) return E_INVALIDARG;
  return owner_->PutAttachment(key_, WideView(name), data, count);
}

HRESULT CCatalogueRecord::GetBinary(const OLECHAR* name, uint32_t* count, void** data) {
  if (IsNullOrEmpty(name) || !count) return E_INVALIDARG;
  if (kind_ != kRecordKindDisc) return E_INVALIDARG;
  if (data) *data = nullptr;
  return Guarded([&]() -> HRESULT {
    std::string bytes;
    uint64_t size = 0;
    HRESULT hr = owner_->GetAttachment(key_, WideView(name), data ? &bytes : nullptr, &size);
    if (FAILED(hr)) return hr;
    if (size > 0xFFFFFFFFu) return E_FAIL;
    if (data) {
      void* copy = CoTaskMemAlloc(bytes.size());
      if (!copy) return E_OUTOFMEMORY;
      std::memcpy(copy, bytes.data(), bytes.size());
      *data = copy;
    }
    *count = static_cast<uint32_t>(size);
    return S_OK;
  });
}

HRESULT CCatalogueRecord::DeleteBinary(const OLECHAR* name) {
  if (IsNullOrEmpty(name)) return E_INVALIDARG;
  if (kind_ != kRecordKindDisc) return E_INVALIDARG;
  return owner_->DeleteAttachment(key_, WideView(name));
}

HRESULT CCatalogueRecord::Save() {
  if (!modified_) return S_FALSE;
  if (partial_) return E_UNEXPECTED;
  HRESULT hr = owner_->StoreRecord(kind_, key_, fields_);
  if (SUCCEEDED(hr)) modified_ = false;
  return hr;
}

HRESULT CCatalogueRecord::GetKey(uint32_t* kind, uint32_t* key) {
  if (kind) *kind = kind_;
  if (key) *key = key_;
  return S_OK;
}

}  // namespace rekka
