// CCddbFilterDlg: "Filter" - which discs of the CDDB import are kept, by an
// equal or contains test on the artist and on the title.
#pragma once

#include <QDialog>

#include "tuneport/plugin_dialogs.h"

class QComboBox;
class QLineEdit;

namespace tuneport {

class CCddbFilterDlg : public QDialog {
 public:
  CCddbFilterDlg(QWidget* parent, const CddbFilterSettings& settings);
  // The values of the fields (what "&Save" keeps).
  CddbFilterSettings settings() const;

 private:
  QComboBox* artist_mode_;
  QLineEdit* artist_text_;
  QComboBox* title_mode_;
  QLineEdit* title_text_;
};

}  // namespace tuneport
