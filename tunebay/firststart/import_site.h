// CImportSite: the site the import page hands to the version 2.0 plug-in.
// A component object (made with NewObject); SetProgress moves the
// page's progress bar and repaints the wizard at once, as no messages are
// processed while the import runs. Existing discs are overwritten without
// a question.
#pragma once

#include <QPointer>
#include <QProgressBar>

#include "include/plugin.h"
#include "platform/com/component.h"

namespace tunebay {

class CImportSite final
    : public vantrel::com::Object<CImportSite, vantrel::com::Implements<IPluginSite, IID_IPluginSite>> {
 public:
  explicit CImportSite(QProgressBar* progress) : progress_(progress) {}

  HRESULT GetParentWindow(PluginWindow* window) override;
  HRESULT SetStatusText(const OLECHAR* text) override;
  HRESULT SetProgress(uint32_t position, uint32_t total) override;
  HRESULT ReportResult(const PluginResult* result) override;
  HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) override;

 private:
  QPointer<QProgressBar> progress_;
};

}  // namespace tunebay
