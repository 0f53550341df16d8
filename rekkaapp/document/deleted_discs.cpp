/*
 * Copies a disc record out of the catalogue field by field and writes such a copy back under the
 * same id. Fields are held by hash with either a number or a text, in the order the record lists
 * them, and PutDiscBack replays them in that order. ReadWholeDisc has to run while the record
 * still exists, so before the deletion.
 */
#include "rekkaapp/document/deleted_discs.h"

#include "platform/com/bstr.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

// Only 32-bit integers and strings can be kept. Another type, an empty value included, gives false
// and so fails the whole read, rather than losing a field unnoticed.
bool KeepValue(const VARIANT& value, KeptField* field) {
  if (value.vt == VT_I4) {
    field->number = value.lVal;
    return true;
  }
  if (value.vt == VT_BSTR) {
    field->is_text = true;
    field->text = vantrel::com::Utf8FromBstr(value.bstrVal);
    return true;
  }
  return false;
}

}  // namespace

// On false, out may be partly filled and must not be kept.
bool ReadWholeDisc(ICatalogue* db, uint32_t disc, DeletedDisc* out) {
  Ref<ICatalogueRecord> record;
  if (!db || FAILED(db->OpenRecord(kRecordKindDisc, disc, 0, record.Put())) || !record) return false;
  Ref<ICatalogueRecordFields> fields;
  if (FAILED(record->QueryInterface(IID_ICatalogueRecordFields, fields.PutVoid())) || !fields) return false;
  uint32_t count = 0;
  if (FAILED(fields->GetFieldCount(&count))) return false;
  out->id = disc;
  out->fields.clear();
  out->fields.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    KeptField field;
    VARIANT value;
    VariantInit(&value);
    const bool ok = SUCCEEDED(fields->GetFieldAt(i, &field.hash, &value)) && KeepValue(value, &field);
    // Cleared before the result is looked at, so both paths free the value; KeepValue has made its
    // own copy of a text by then.
    VariantClear(&value);
    if (!ok) return false;
    out->fields.push_back(std::move(field));
  }
  return true;
}

HRESULT PutDiscBack(ICatalogue* db, const DeletedDisc& disc) {
  if (!db) return E_UNEXPECTED;
  Ref<ICatalogueRecord> present;
  // A successful open means the id is in use again, so nothing is written.
  if (SUCCEEDED(db->OpenRecord(kRecordKindDisc, disc.id, 0, present.Put())) && present) {
    return E_ACCESSDENIED;
  }
  Ref<ICatalogueRecord> record;
  HRESULT hr = db->CreateRecord(kRecordKindDisc, disc.id, record.Put());
  if (FAILED(hr)) return hr;
  for (const KeptField& field : disc.fields) {
    VARIANT value = field.is_text ? vantrel::com::MakeUtf8Variant(field.text)
                                  : vantrel::com::MakeInt32Variant(field.number);
    hr = record->PutFieldByHash(field.hash, &value);
    VariantClear(&value);
    if (FAILED(hr)) return hr;
  }
  // Reached only when every field went in; an earlier failure returns without saving.
  return record->Save();
}

// With 50 kept, a 51st pushes out the oldest at the front, while last() gives the newest.
void DeletedDiscs::Keep(DeletedDisc disc) {
  kept_.push_back(std::move(disc));
  while (kept_.size() > kKept) kept_.pop_front();
}

}  // namespace rekkaapp
