#include "rekkaapp/plugins/plugin_site.h"

#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "rekkaapp/document/record_fields.h"
#include "rekkaapp/plugins/collision_dlg.h"
#include "rekkaapp/plugins/progress_dlg.h"

namespace rekkaapp {

CPluginSite::CPluginSite(QWidget* window, CProgressDlg* progress, PluginOutcome* outcome)
    : window_(window), progress_(progress), outcome_(outcome) {}

HRESULT CPluginSite::GetParentWindow(PluginWindow* window) {
  if (!window) return E_INVALIDARG;
  *window = window_.data();
  return S_OK;
}

HRESULT CPluginSite::SetStatusText(const OLECHAR* text) {
  if (progress_) {
    progress_->SetStatusText(QString::fromStdString(text ? vantrel::text::Utf16ToUtf8(text) : ""));
  }
  return S_OK;
}

HRESULT CPluginSite::SetProgress(uint32_t position, uint32_t total) {
  if (!progress_) return S_OK;
  progress_->SetProgress(position, total);
  return progress_->cancel_requested() ? E_ABORT : S_OK;
}

HRESULT CPluginSite::ReportResult(const PluginResult* result) {
  if (!result || result->size != sizeof(PluginResult)) return E_INVALIDARG;
  outcome_->result = *result;
  outcome_->reported = true;
  return S_OK;
}

HRESULT CPluginSite::QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) {
  if (!record || !answer) return E_INVALIDARG;
  auto held = vantrel::com::Ref<ICatalogueRecord>::Share(record);
  uint32_t disc = 0;
  held->GetKey(nullptr, &disc);
  const QString title = QString::fromStdString(GetStringField(record, "Title", "Unknown CD"));
  const QString artist = QString::fromStdString(GetStringField(record, "Artist", "Unknown Artist"));
  CCollisionDlg dialog(CCollisionDlg::MessageFor(disc, artist, title),
                       progress_ && progress_->isVisible() ? progress_.data() : window_.data());
  const int choice = dialog.exec();
  if (choice != CCollisionDlg::kUpdate && choice != CCollisionDlg::kSkip &&
      choice != CCollisionDlg::kAbort) {
    return E_UNEXPECTED;
  }
  *answer = static_cast<uint32_t>(choice) | (dialog.apply_to_all() ? kOverwriteApplyToAll : 0);
  return S_OK;
}

}  // namespace rekkaapp
