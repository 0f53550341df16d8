#include "tunelib/kit/controls/picture_static.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "tunelib/kit/controls/role_accessible.h"

namespace {

QString PictureText(const QWidget* widget, QAccessible::Text t) {
  const QImage& picture = static_cast<const CPictureStatic*>(widget)->GetBitmap();
  if (t == QAccessible::Name) return QStringLiteral("Picture");
  if (t != QAccessible::Description) return {};
  if (picture.isNull()) return QStringLiteral("(no image)");
  return QStringLiteral("%1 \u00d7 %2 pixels").arg(picture.width()).arg(picture.height());
}

QAccessibleInterface* PictureFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CPictureStatic")) return nullptr;
  return new CRoleAccessible(static_cast<QWidget*>(object), QAccessible::Graphic, PictureText);
}

}  // namespace

CPictureStatic::CPictureStatic(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(PictureFactory), true);
  (void)installed;
}

void CPictureStatic::SetBitmap(const QImage& picture) {
  picture_ = picture;
  scaled_ = QImage();
  update();
  QAccessibleEvent event(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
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
