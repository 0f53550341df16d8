#include "rekkaapp/plugins/percent_progress_ctrl.h"

#include <QPainter>

CPercentProgressCtrl::CPercentProgressCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName("progress");
  setMinimumHeight(18);
}

void CPercentProgressCtrl::SetRange(uint32_t lower, uint32_t upper) {
  lower_ = lower;
  upper_ = upper < lower ? lower : upper;
}

void CPercentProgressCtrl::SetPos(uint32_t position) { position_ = position; }

int CPercentProgressCtrl::Percent() const {
  const uint64_t span = upper_ - lower_;
  if (span == 0 || position_ <= lower_) return 0;
  const uint64_t done = std::min<uint64_t>(position_ - lower_, span);
  return static_cast<int>(done * 100 / span);
}

void CPercentProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  const uint64_t span = upper_ - lower_;
  const uint64_t done = span == 0 || position_ <= lower_ ? 0 : std::min<uint64_t>(position_ - lower_, span);
  const int filled = span == 0 ? 0 : static_cast<int>(all.width() * done / span);
  const QRect left(all.left(), all.top(), filled, all.height());
  const QRect right(all.left() + filled, all.top(), all.width() - filled, all.height());
  const QString text = QString("%1 %").arg(Percent());
  painter.fillRect(left, palette().highlight());
  painter.fillRect(right, palette().button());
  painter.save();
  painter.setClipRect(left);
  painter.setPen(palette().highlightedText().color());
  painter.drawText(all, Qt::AlignCenter, text);
  painter.setClipRect(right);
  painter.setPen(palette().windowText().color());
  painter.drawText(all, Qt::AlignCenter, text);
  painter.restore();
}
