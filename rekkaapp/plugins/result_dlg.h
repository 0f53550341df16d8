// CResultDlg ("Statistics"): what an import or export did. An import shows
// processed, created, updated and skipped; an export what it wrote:
// processed, exported (processed less skipped) and skipped. A count whose
// valid bit is not set shows "Unknown", skipped stays empty.
#pragma once

#include <QDialog>
#include <QList>

#include "include/plugin.h"
#include "rekkaapp/plugins/plugin_list.h"

class QLabel;

class CResultDlg : public QDialog {
  Q_OBJECT

 public:
  CResultDlg(const PluginResult& result, rekkaapp::PluginMode mode, QWidget* parent = nullptr);

  // The row labels and the values as shown, top to bottom.
  QStringList labels() const;
  QStringList values() const;

 private:
  void AddRow(const QString& label, const QString& value);

  QStringList labels_;
  QList<QLabel*> values_;
};
