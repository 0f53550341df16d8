#include "tunelib/kit/controls/picture_static.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

CPictureStatic::CPictureStatic(QWidget* parent) : QWidget(parent) {}

void CPictureStatic::SetBitmap(const QImage& picture) {
  picture_ = picture;
  scaled_ = QImage();
  update();
}

void CPictureStatic::SetFit(bool fit) {
  fit_ = fit;
  scaled_ = QImage();
  update();
}

QImage CPictureStatic::Shown() const {
  const QSize room = rect().adjusted(1, 1, -1, -1).size();
  if (!fit_ || picture_.isNull() || room.isEmpty() ||
      (picture_.width() <= room.width() && picture_.height() <= room.height())) {
    return picture_;
  }
  // Made at the screen's density, from the full picture each time the
  // frame's size changes.
  const qreal ratio = devicePixelRatioF();
  const QSize logical = picture_.size().scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  const QSize wanted = (QSizeF(logical) * ratio).toSize().expandedTo(QSize(1, 1));
  if (scaled_.size() != wanted) {
    scaled_ = picture_.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
  }
  return scaled_;
}

void CPictureStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = 1;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  if (picture_.isNull()) {
    if (parentWidget() != nullptr) painter.setFont(parentWidget()->font());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("(no image)"));
    return;
  }
  const QImage shown = Shown();
  const QSize size = shown.deviceIndependentSize().toSize();
  QPoint at(inner.left() + std::max(0, (inner.width() - size.width()) / 2),
            inner.top() + std::max(0, (inner.height() - size.height()) / 2));
  painter.setClipRect(inner);
  painter.drawImage(at, shown);
}
