#include "rekkaapp/plugins/progress_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "rekkaapp/plugins/percent_progress_ctrl.h"

CProgressDlg::CProgressDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
  setObjectName("progressDlg");
  setWindowTitle(caption);
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel("Working...", this);
  status_->setObjectName("status");
  status_->setMinimumWidth(320);
  bar_ = new CPercentProgressCtrl(this);
  bar_->SetRange(0, 10000);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cancel");
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
  since_pump_.start();
}

void CProgressDlg::reject() {
  cancel_requested_ = true;
  cancel_->setEnabled(false);
  status_->setText("Stopping...");
}

void CProgressDlg::SetStatusText(const QString& text) {
  if (!cancel_requested_) status_->setText(text);
  Pump(false);
}

void CProgressDlg::SetProgress(uint32_t position, uint32_t total) {
  const bool first = !isVisible();
  if (first) show();
  bar_->SetRange(0, total);
  bar_->SetPos(position);
  Pump(first || position >= total);
}

void CProgressDlg::Pump(bool now) {
  if (!now && since_pump_.elapsed() < 50) return;
  since_pump_.restart();
  bar_->update();
  QApplication::processEvents();
}
