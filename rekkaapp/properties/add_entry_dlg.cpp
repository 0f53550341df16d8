/*
 * Reads a disc from one of two text fields, chosen by a radio button, and checks it again at each
 * edit or switch. Check is the single place that parses the active field, sets OK and writes the
 * result line, so these three stay in step.
 */
#include "rekkaapp/properties/add_entry_dlg.h"

#include <QPushButton>

#include "rekkaapp/app/counted.h"
#include "tunelib/discid/disc_table.h"
#include "ui_add_entry_dlg.h"

namespace rekkaapp {

CAddEntryDlg::CAddEntryDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AddEntryDlg>()) {
  ui_->setupUi(this);
  setObjectName("addEntryDlg");
  connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Runs for both directions of the switch. The field is enabled before it gets the focus, because
  // a disabled widget cannot take it.
  connect(ui_->byId, &QRadioButton::toggled, this, [this](bool on) {
    ui_->discId->setEnabled(on);
    ui_->toc->setEnabled(!on);
    (on ? ui_->discId : ui_->toc)->setFocus();
    Check();
  });
  connect(ui_->discId, &QLineEdit::textChanged, this, &CAddEntryDlg::Check);
  connect(ui_->toc, &QLineEdit::textChanged, this, &CAddEntryDlg::Check);
  setMinimumWidth(fontMetrics().horizontalAdvance(ui_->toc->placeholderText()) + 60);
  // Sets the OK button and result line before anything is typed.
  Check();
}

CAddEntryDlg::~CAddEntryDlg() = default;

void CAddEntryDlg::Check() {
  const bool by_id = ui_->byId->isChecked();
  const QString text = (by_id ? ui_->discId : ui_->toc)->text();
  QString why;
  // Both parsers are handed disc_ itself, so disc() follows the typing and is not a copy frozen at
  // OK.
  const bool ok = by_id ? ParseDiscIdText(text, &disc_, &why) : ParseTocText(text, &disc_, &why);
  ui_->buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
  // An empty field shows no complaint, even though OK still follows the parser's answer.
  if (text.trimmed().isEmpty()) {
    ui_->result->clear();
  } else if (!ok) {
    ui_->result->setText(why);
  } else if (disc_.has_toc) {
    ui_->result->setText(QStringLiteral("Disc ID %1, %2")
                             .arg(QString::fromStdString(FormatDiscId(disc_.id)),
                                  Counted(disc_.table.track_count, "track", "tracks")));
  } else {
    ui_->result->setText(QStringLiteral("Disc ID %1").arg(QString::fromStdString(FormatDiscId(disc_.id))));
  }
}

}  // namespace rekkaapp
