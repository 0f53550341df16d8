// CCatalogueRecord: a private copy of one record (global or disc). It holds
// a reference to its database object for its whole life, so the database
// (and the library) outlive every record a client still holds.
#pragma once

#include <cstdint>

#include "include/catalogue.h"
#include "platform/com/component.h"
#include "platform/com/ref.h"
#include "rekka/field_list.h"
#include "rekka/rekka_database.h"

namespace rekka {

class CCatalogueRecord final
    : public vantrel::com::Object<CCatalogueRecord,
                                  vantrel::com::Implements<ICatalogueRecord, IID_ICatalogueRecord>,
                                  vantrel::com::Implements<ICatalogueRecordFields,
                                                           IID_ICatalogueRecordFields>> {
 public:
  CCatalogueRecord(CRekkaDatabase* owner, uint32_t kind, uint32_t key, bool modified);

  // ICatalogueRecord
  HRESULT PutField(const OLECHAR* name, const VARIANT* value) override;
  HRESULT PutFieldByHash(uint32_t hash, const VARIANT* value) override;
  HRESULT GetField(const OLECHAR* name, VARIANT* value) override;
  HRESULT GetFieldByHash(uint32_t hash, VARIANT* value) override;
  HRESULT DeleteField(const OLECHAR* name) override;
  HRESULT DeleteFieldByHash(uint32_t hash) override;
  HRESULT Reserved(uint32_t a, uint32_t b, uint32_t c) override;
  HRESULT PutBinary(const OLECHAR* name, const void* data, uint32_t count) override;
  HRESULT GetBinary(const OLECHAR* name, uint32_t* count, void** data) override;
  HRESULT DeleteBinary(const OLECHAR* name) override;
  HRESULT Save() override;
  HRESULT GetKey(uint32_t* kind, uint32_t* key) override;

  // ICatalogueRecordFields
  HRESULT GetFieldCount(uint32_t* count) override;
  HRESULT GetFieldAt(uint32_t index, uint32_t* hash, VARIANT* value) override;

  FieldList* fields() { return &fields_; }
  // A record loaded with only some of its fields (for sorted lists of
  // pages); it refuses to be saved.
  void set_partial(bool partial) { partial_ = partial; }

 private:
  HRESULT Put(uint32_t hash, const VARIANT* value);
  HRESULT ValueOf(const FieldEntry& entry, VARIANT* value) const;

  vantrel::com::Ref<ICatalogue> owner_ref_;  // keeps the database alive
  CRekkaDatabase* owner_;
  uint32_t kind_;
  uint32_t key_;
  bool modified_;
  bool partial_ = false;
  FieldList fields_;
};

}  // namespace rekka
