// CAddEntryDlg ("Add Entry"): asks for the disc to add by hand, by its id or
// by its table of contents, and tells as it is typed which id that is (or
// what is wrong); OK only for a usable disc.
#pragma once

#include <QDialog>
#include <memory>

#include "rekkaapp/properties/manual_disc.h"

namespace Ui {
class AddEntryDlg;
}

namespace rekkaapp {

class CAddEntryDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAddEntryDlg(QWidget* parent = nullptr);
  ~CAddEntryDlg() override;

  // The disc of the last check (valid once OK is enabled).
  const ManualDisc& disc() const { return disc_; }

 private:
  void Check();

  std::unique_ptr<Ui::AddEntryDlg> ui_;
  ManualDisc disc_;
};

}  // namespace rekkaapp
