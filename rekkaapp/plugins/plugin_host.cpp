#include "rekkaapp/plugins/plugin_host.h"

#include <QApplication>

#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/plugins/plugin_choice_dlg.h"
#include "rekkaapp/plugins/progress_dlg.h"
#include "rekkaapp/plugins/result_dlg.h"
#include "rekkaapp/plugins/result_text.h"

namespace rekkaapp {

CPluginHost::CPluginHost(CBrowserDoc* doc, QWidget* window)
    : QObject(window), doc_(doc), window_(window) {}

void CPluginHost::Run(PluginMode mode) {
  if (!doc_->is_open()) return;
  BusyGate::Scope busy(doc_->busy());
  std::optional<PluginEntry> entry;
  {
    CPluginChoiceDlg choice(mode, window_);
    if (choice.exec() != QDialog::Accepted || !choice.choice()) return;
    entry = choice.choice();
  }
  RunChosen(*entry, mode);
}

HRESULT CPluginHost::RunChosen(const PluginEntry& entry, PluginMode mode) {
  const bool import = mode == PluginMode::kImport;
  // The progress window and the questions let events run while the plug-in
  // holds the catalogue: another program's changes wait for the end.
  BusyGate::Scope busy(doc_->busy());
  outcome_ = PluginOutcome{};
  HRESULT hr;
  {
    CProgressDlg progress(import ? "Import" : "Export", window_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CPluginSite* made = nullptr;
    CPluginSite::NewObject(&made, window_.data(), &progress, &outcome_);
    auto site = vantrel::com::Ref<CPluginSite>::Adopt(made);
    hr = RunPlugin(entry, mode, doc_->database(), site.Get());
    site.Reset();
    QApplication::restoreOverrideCursor();
  }
  // The browser's own writes must not look like another program's.
  if (import) doc_->NoteOwnWrite();
  ShowOutcome(hr, entry, mode);
  if (import) emit importFinished();
  return hr;
}

void CPluginHost::ShowOutcome(HRESULT hr, const PluginEntry& entry, PluginMode mode) {
  if (FAILED(hr) && hr != E_ABORT) {
    QString text = SystemMessageText(hr);
    const QString details = PluginFailureText(entry);
    if (!details.isEmpty()) text = text.isEmpty() ? details : text + "\n" + details;
    if (!text.isEmpty()) {
      ShowMessage(QString(mode == PluginMode::kImport ? "Import error.\n%1" : "Export error.\n%1")
                      .arg(text)
                      .toStdString(),
                  MessageKind::kError);
    }
    return;
  }
  if (!outcome_.reported) return;
  CResultDlg result(outcome_.result, mode, window_);
  result.exec();
}

}  // namespace rekkaapp
