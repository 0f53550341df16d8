// CPluginSite: the browser's IPluginSite for one import or export. Status
// and progress go to the operation's progress window (whose Cancel makes
// SetProgress answer E_ABORT), collisions are asked in CCollisionDlg, and the
// result record is kept for the host's summary. While the object lives the
// program's component support stays loaded.
#pragma once

#include <QPointer>
#include <QWidget>

#include "include/plugin.h"
#include "platform/com/component.h"

class CProgressDlg;

namespace rekkaapp {

// The last result an operation reported.
struct PluginOutcome {
  PluginResult result{};
  bool reported = false;
};

class CPluginSite final
    : public vantrel::com::Object<CPluginSite, vantrel::com::Implements<IPluginSite, IID_IPluginSite>> {
 public:
  // window: the plug-in's dialogs' owner (may be null); progress may be
  // null; outcome receives the result record.
  CPluginSite(QWidget* window, CProgressDlg* progress, PluginOutcome* outcome);

  HRESULT GetParentWindow(PluginWindow* window) override;
  HRESULT SetStatusText(const OLECHAR* text) override;
  HRESULT SetProgress(uint32_t position, uint32_t total) override;
  HRESULT ReportResult(const PluginResult* result) override;
  HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) override;

 private:
  QPointer<QWidget> window_;
  QPointer<CProgressDlg> progress_;
  PluginOutcome* outcome_;
  vantrel::com::ModuleLock module_lock_;
};

}  // namespace rekkaapp
