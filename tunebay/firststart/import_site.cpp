#include "tunebay/firststart/import_site.h"

#include <algorithm>

namespace tunebay {

HRESULT CImportSite::GetParentWindow(PluginWindow* window) {
  if (!window) return E_INVALIDARG;
  *window = progress_ ? static_cast<void*>(progress_->window()) : nullptr;
  return S_OK;
}

HRESULT CImportSite::SetStatusText(const OLECHAR*) { return E_NOTIMPL; }

HRESULT CImportSite::SetProgress(uint32_t position, uint32_t total) {
  if (progress_) {
    // The bar counts in int: large totals are scaled into its range.
    const uint32_t scale = std::max<uint32_t>(1, total / 0x7fffffffu + 1);
    progress_->setRange(0, static_cast<int>(total / scale));
    progress_->setValue(static_cast<int>(std::min(position, total) / scale));
    progress_->window()->repaint();
  }
  return S_OK;
}

HRESULT CImportSite::ReportResult(const PluginResult*) { return E_NOTIMPL; }

// Moving the old installation over: its discs replace what the catalogue
// holds, without a question (an unanswered one would stop the import).
HRESULT CImportSite::QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) {
  if (!record || !answer) return E_INVALIDARG;
  *answer = kOverwriteUpdate | kOverwriteApplyToAll;
  return S_OK;
}

}  // namespace tunebay
