#include "tunelib/kit/controls/picture_static.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

CPictureStatic::CPictureStatic(QWidget* parent) : QWidget(parent) {}

void CPictureStatic::SetBitmap(const QImage& picture) {
  picture_ = picture;
  update();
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
  QPoint at(inner.left() + std::max(0, (inner.width() - picture_.width()) / 2),
            inner.top() + std::max(0, (inner.height() - picture_.height()) / 2));
  painter.setClipRect(inner);
  painter.drawImage(at, picture_);
}
