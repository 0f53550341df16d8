#include "rekkaapp/plugins/result_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QStringList>

namespace {

QString Count(const PluginResult& r, uint32_t bit, uint32_t value, const QString& unknown) {
  return (r.valid_mask & bit) ? QString::number(value) : unknown;
}

// What an export wrote: every disc it handled less the ones it left out.
QString Exported(const PluginResult& r) {
  const uint32_t both = kResultValidProcessed | kResultValidSkipped;
  if ((r.valid_mask & both) != both || r.skipped > r.processed) return QStringLiteral("Unknown");
  return QString::number(r.processed - r.skipped);
}

}  // namespace

CResultDlg::CResultDlg(const PluginResult& r, rekkaapp::PluginMode mode, QWidget* parent)
    : QDialog(parent) {
  setObjectName("resultDlg");
  setWindowTitle("Statistics");
  auto* form = new QFormLayout(this);
  const QString unknown = QStringLiteral("Unknown");
  AddRow("Records processed:", Count(r, kResultValidProcessed, r.processed, unknown));
  if (mode == rekkaapp::PluginMode::kExport) {
    AddRow("Discs exported:", Exported(r));
  } else {
    AddRow("New records created:", Count(r, kResultValidCreated, r.created, unknown));
    AddRow("Records updated:", Count(r, kResultValidUpdated, r.updated, unknown));
  }
  AddRow("Skipped:", Count(r, kResultValidSkipped, r.skipped, QString()));
  for (int i = 0; i < values_.size(); ++i) form->addRow(labels_[i], values_[i]);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  form->addRow(ok);
}

void CResultDlg::AddRow(const QString& label, const QString& value) {
  auto* shown = new QLabel(value, this);
  shown->setObjectName(QString("value%1").arg(values_.size()));
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labels_ << label;
  values_ << shown;
}

QStringList CResultDlg::labels() const { return labels_; }

QStringList CResultDlg::values() const {
  QStringList out;
  for (QLabel* label : values_) out << label->text();
  return out;
}
