// CImportSite: the site the import page hands to the version 2.0 plug-in.
// Reference-counted (1 when made, deleted at 0); SetProgress moves the
// page's progress bar and repaints the wizard at once, as no messages are
// processed while the import runs. Every question is left to the plug-in's
// default, so existing discs are overwritten.
#pragma once

#include <QPointer>
#include <QProgressBar>

#include <atomic>

#include "include/plugin.h"

namespace tunebay {

class CImportSite final : public IPluginSite {
 public:
  static CImportSite* Create(QProgressBar* progress);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetParentWindow(PluginWindow* window) override;
  HRESULT SetStatusText(const OLECHAR* text) override;
  HRESULT SetProgress(uint32_t position, uint32_t total) override;
  HRESULT ReportResult(const PluginResult* result) override;
  HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) override;

 private:
  explicit CImportSite(QProgressBar* progress) : progress_(progress) {}
  ~CImportSite() = default;

  std::atomic<ULONG> references_{1};
  QPointer<QProgressBar> progress_;
};

}  // namespace tunebay
