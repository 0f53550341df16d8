// The browser's "&Import..." and "&Export..." commands: the choice of a
// plug-in, the run with a progress window and a CPluginSite, the error
// message or the result summary, and afterwards (import) the refresh of the
// pages and the content tree.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "rekkaapp/plugins/plugin_list.h"
#include "rekkaapp/plugins/plugin_site.h"

namespace rekkaapp {

class CBrowserDoc;

class CPluginHost : public QObject {
  Q_OBJECT

 public:
  // window owns the host's dialogs and is the plug-ins' parent window.
  CPluginHost(CBrowserDoc* doc, QWidget* window);

  // The whole command: choice dialog, run, messages, refresh.
  void Run(PluginMode mode);
  // Runs one chosen plug-in as the command does after the choice.
  HRESULT RunChosen(const PluginEntry& entry, PluginMode mode);

  const PluginOutcome& last_outcome() const { return outcome_; }

 signals:
  // After every import (also a failed or cancelled one): pages reload and
  // the tree is rebuilt.
  void importFinished();

 private:
  void ShowOutcome(HRESULT hr, const PluginEntry& entry, PluginMode mode);

  CBrowserDoc* doc_;
  QPointer<QWidget> window_;
  PluginOutcome outcome_;
};

}  // namespace rekkaapp
