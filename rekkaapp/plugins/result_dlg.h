// CResultDlg ("Statistics"): what an import or export did. A count whose
// valid bit is not set shows "Unknown" (processed, created, updated) or
// stays empty (skipped).
#pragma once

#include <QDialog>

#include "include/plugin.h"

class QLabel;

class CResultDlg : public QDialog {
  Q_OBJECT

 public:
  CResultDlg(const PluginResult& result, QWidget* parent = nullptr);

  // The four values as shown, in the order processed, created, updated,
  // skipped.
  QStringList values() const;

 private:
  QLabel* values_[4];
};
