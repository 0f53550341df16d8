#include "rekka/pages/record_fields.h"

#include "platform/com/task_memory.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace rekka::pages {

namespace {

class FieldValue {
 public:
  FieldValue(ICatalogueRecord* record, std::string_view name) {
    VariantInit(&value_);
    std::u16string wide = vantrel::text::Utf8ToUtf16(name);
    found_ = SUCCEEDED(record->GetField(wide.c_str(), &value_));
  }
  ~FieldValue() { VariantClear(&value_); }
  FieldValue(const FieldValue&) = delete;
  FieldValue& operator=(const FieldValue&) = delete;
  bool found() const { return found_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
  bool found_;
};

}  // namespace

bool RecordFields::Text(std::string_view name, std::string* out) const {
  FieldValue field(record_, name);
  return field.found() && SUCCEEDED(vantrel::com::VariantToUtf8(field.value(), out));
}

bool RecordFields::Integer(std::string_view name, int32_t* out) const {
  FieldValue field(record_, name);
  return field.found() && SUCCEEDED(vantrel::com::VariantToInt32(field.value(), out));
}

bool RecordFields::HasCover() const {
  uint32_t count = 0;
  return SUCCEEDED(record_->GetBinary(u"cover", &count, nullptr)) && count > 0;
}

bool RecordFields::ReadCover(std::string* bytes) const {
  uint32_t count = 0;
  void* data = nullptr;
  if (FAILED(record_->GetBinary(u"cover", &count, &data)) || !data) return false;
  bytes->assign(static_cast<const char*>(data), count);
  CoTaskMemFree(data);
  return count > 0;
}

}  // namespace rekka::pages
