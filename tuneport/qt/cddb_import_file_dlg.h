// CCddbImportFileDlg: "Import CDDB format" - a file dialog that selects
// several existing files, with an options area below the file list: the
// category every imported disc gets, whether track times are taken from the
// file headers, and the filter (CCddbFilterDlg). The category of the last
// import is selected at the start. Confirming without a category shows
// "Please select a category." and keeps the dialog open.
#pragma once

#include <QFileDialog>

#include "tuneport/plugin_dialogs.h"

class QCheckBox;
class QComboBox;

namespace tuneport {

class CCddbImportFileDlg : public QFileDialog {
 public:
  CCddbImportFileDlg(QWidget* parent, const CddbFilterSettings& filter);

  // The choice after the dialog was accepted.
  CddbImportChoice choice() const;

  void accept() override;

 private:
  void EditFilter();

  QComboBox* category_;
  QCheckBox* extract_times_;
  CddbFilterSettings filter_;
};

}  // namespace tuneport
