#include "rekkaapp/document/record_fields.h"

#include "platform/text/utf.h"

namespace rekkaapp {

namespace {

// The field into *value (empty variant first); false when it cannot be read.
bool ReadField(ICatalogueRecord* record, const std::string& name, VARIANT* value) {
  VariantInit(value);
  if (!record) return false;
  std::u16string wide = vantrel::text::Utf8ToUtf16(name);
  return SUCCEEDED(record->GetField(wide.c_str(), value));
}

}  // namespace

std::string GetStringField(ICatalogueRecord* record, const std::string& name,
                           const std::string& fallback) {
  VARIANT value;
  if (!ReadField(record, name, &value)) return fallback;
  std::string text;
  HRESULT hr = vantrel::com::VariantToUtf8(value, &text);
  VariantClear(&value);
  return SUCCEEDED(hr) ? text : fallback;
}

int32_t GetIntField(ICatalogueRecord* record, const std::string& name, int32_t fallback) {
  VARIANT value;
  if (!ReadField(record, name, &value)) return fallback;
  int32_t number = 0;
  HRESULT hr = vantrel::com::VariantToInt32(value, &number);
  VariantClear(&value);
  return SUCCEEDED(hr) ? number : fallback;
}

bool LookupValueText(const VARIANT& value, std::string* text) {
  if (value.vt == VT_I4) {
    *text = std::to_string(value.lVal);
    return true;
  }
  if (value.vt == VT_BSTR) return SUCCEEDED(vantrel::com::VariantToUtf8(value, text));
  return false;
}

}  // namespace rekkaapp
