#include "rekkaapp/plugins/result_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QStringList>

CResultDlg::CResultDlg(const PluginResult& r, QWidget* parent) : QDialog(parent) {
  setObjectName("resultDlg");
  setWindowTitle("Statistics");
  auto* form = new QFormLayout(this);
  const char* const labels[] = {"Records processed:", "New records created:", "Records updated:",
                                "Skipped:"};
  const uint32_t counts[] = {r.processed, r.created, r.updated, r.skipped};
  const uint32_t bits[] = {kResultValidProcessed, kResultValidCreated, kResultValidUpdated,
                           kResultValidSkipped};
  for (int i = 0; i < 4; ++i) {
    QString shown = (r.valid_mask & bits[i]) ? QString::number(counts[i])
                    : i < 3                  ? QStringLiteral("Unknown")
                                             : QString();
    values_[i] = new QLabel(shown, this);
    values_[i]->setObjectName(QString("value%1").arg(i));
    values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(labels[i], values_[i]);
  }
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  form->addRow(ok);
}

QStringList CResultDlg::values() const {
  QStringList out;
  for (QLabel* label : values_) out << label->text();
  return out;
}
