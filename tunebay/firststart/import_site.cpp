#include "tunebay/firststart/import_site.h"

#include <algorithm>

namespace tunebay {

CImportSite* CImportSite::Create(QProgressBar* progress) { return new CImportSite(progress); }

HRESULT CImportSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPluginSite) {
    *object = static_cast<IPluginSite*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CImportSite::AddRef() { return ++references_; }

ULONG CImportSite::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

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

HRESULT CImportSite::QueryOverwrite(ICatalogueRecord*, uint32_t*) { return E_NOTIMPL; }

}  // namespace tunebay
