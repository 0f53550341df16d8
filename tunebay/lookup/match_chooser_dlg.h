// CMatchChooserDlg: the list a person picks the disc in the drive from when
// a CDDB server offers several matches (artist, title, category, disc id).
#pragma once

#include <vector>

#include "tunelib/cddb/lookup.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

class QTreeWidget;

namespace tunebay {

class CMatchChooserDlg : public CBkgndDialog {
  Q_OBJECT

 public:
  explicit CMatchChooserDlg(const std::vector<vantrel::cddb::MatchSummary>& offered,
                            QWidget* parent = nullptr);

  // The row chosen, -1 when the dialog was cancelled.
  int chosen() const;
  QTreeWidget* list() const { return list_; }

  // Runs the dialog: the index chosen, or -1.
  static int Choose(const std::vector<vantrel::cddb::MatchSummary>& offered, QWidget* parent = nullptr);

 private:
  QTreeWidget* list_ = nullptr;
};

}  // namespace tunebay
