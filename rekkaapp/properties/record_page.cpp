#include "rekkaapp/properties/record_page.h"

#include <QLineEdit>
#include <limits>

#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "rekkaapp/document/record_fields.h"

namespace rekkaapp {

CRecordPage::CRecordPage(const QString& title, const SheetContext* context, QWidget* parent)
    : CBkgndPropertyPage(title, parent), context_(context) {}

void CRecordPage::Reload() {
  // Fields may hold far more than an edit's default limit; none is cut.
  if (!loaded_) {
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setMaxLength(std::numeric_limits<int>::max());
  }
  Load();
  loaded_ = true;
}

bool CRecordPage::OnSetActive() {
  if (!loaded_) Reload();
  return true;
}

bool CRecordPage::Validate() { return !loaded_ || CheckValues(); }

void CRecordPage::Apply() {
  if (loaded_) Store();
}

std::string CRecordPage::TrackName(const char* base) const {
  return base + std::to_string(context_->track + 1);
}

QString CRecordPage::Text(const std::string& field, const QString& fallback) const {
  return QString::fromStdString(GetStringField(context_->record, field, fallback.toStdString()));
}

int32_t CRecordPage::Int(const std::string& field, int32_t fallback) const {
  return GetIntField(context_->record, field, fallback);
}

bool CRecordPage::Has(const std::string& field) const {
  VARIANT v;
  VariantInit(&v);
  const bool found =
      SUCCEEDED(context_->record->GetField(vantrel::text::Utf8ToUtf16(field).c_str(), &v));
  VariantClear(&v);
  return found;
}

void CRecordPage::PutText(const std::string& field, const QString& text) const {
  if (Text(field) == text) return;
  VARIANT v = vantrel::com::MakeUtf8Variant(text.toStdString());
  context_->record->PutField(vantrel::text::Utf8ToUtf16(field).c_str(), &v);
  VariantClear(&v);
}

void CRecordPage::PutInt(const std::string& field, int32_t value, int32_t fallback) const {
  if (Int(field, fallback) == value) return;
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  context_->record->PutField(vantrel::text::Utf8ToUtf16(field).c_str(), &v);
}

void CRecordPage::PutTextOrRemove(const std::string& field, const QString& text) const {
  if (!text.isEmpty()) {
    PutText(field, text);
  } else if (Text(field) != text) {
    context_->record->DeleteField(vantrel::text::Utf8ToUtf16(field).c_str());
  }
}

}  // namespace rekkaapp
