#include "tuneport/export/record_reader.h"

#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace tuneport {

namespace {

// Holds a field's value for the time of one read.
struct FieldValue {
  explicit FieldValue(ICatalogueRecord* record, const std::string& name) {
    VariantInit(&value);
    found = SUCCEEDED(record->GetField(vantrel::text::Utf8ToUtf16(name).c_str(), &value));
  }
  ~FieldValue() { VariantClear(&value); }
  FieldValue(const FieldValue&) = delete;
  FieldValue& operator=(const FieldValue&) = delete;

  VARIANT value;
  bool found = false;
};

}  // namespace

std::optional<std::string> ReadFieldText(ICatalogueRecord* record, const std::string& name) {
  FieldValue field(record, name);
  if (!field.found) return std::nullopt;
  std::string text;
  if (FAILED(vantrel::com::VariantToUtf8(field.value, &text))) return std::nullopt;
  return text;
}

std::optional<int32_t> ReadFieldInt(ICatalogueRecord* record, const std::string& name) {
  FieldValue field(record, name);
  if (!field.found) return std::nullopt;
  int32_t number = 0;
  if (FAILED(vantrel::com::VariantToInt32(field.value, &number))) return std::nullopt;
  return number;
}

int TrackCountOf(ICatalogueRecord* record) {
  constexpr int32_t kMostTracks = 9999;
  int32_t count = ReadFieldInt(record, "TrackCount").value_or(0);
  return count < 0 ? 0 : count > kMostTracks ? kMostTracks : count;
}

std::string TrackField(const char* base, int track) { return base + std::to_string(track); }

HRESULT AllDiscIds(ICatalogue* database, std::vector<uint32_t>* ids) {
  // The count can grow between the two calls when another process stores
  // discs; ask again until the list fits.
  uint32_t total = 0;
  uint32_t none[1];
  HRESULT hr = database->EnumKeys(kRecordKindDisc, 0, none, &total);
  while (SUCCEEDED(hr)) {
    ids->assign(total, 0);
    uint32_t now = 0;
    hr = database->EnumKeys(kRecordKindDisc, total, ids->data(), &now);
    if (FAILED(hr) || now <= total) {
      if (SUCCEEDED(hr)) ids->resize(now);
      break;
    }
    total = now;
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace tuneport
