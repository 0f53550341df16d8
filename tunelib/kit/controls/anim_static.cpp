#include "tunelib/kit/controls/anim_static.h"

#include <QPainter>

#include "tunelib/kit/controls/role_accessible.h"

namespace {

QString AnimationText(const QWidget*, QAccessible::Text t) {
  return t == QAccessible::Name ? QStringLiteral("Animation") : QString();
}

QAccessibleInterface* AnimationFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CAnimStatic")) return nullptr;
  return new CRoleAccessible(static_cast<QWidget*>(object), QAccessible::Animation, AnimationText);
}

}  // namespace

CAnimStatic::CAnimStatic(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(AnimationFactory), true);
  (void)installed;
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&timer_, &QTimer::timeout, this, &CAnimStatic::Advance);
  timer_.start(kTickMs);
}

bool CAnimStatic::SetBitmap(const QImage& strip, int frame_width, int frame_height, int frame_count) {
  strip_ = QImage();
  count_ = 0;
  frame_ = hold_ = 0;
  update();
  if (strip.isNull() || frame_width <= 0 || frame_height <= 0 || frame_count <= 0 ||
      frame_width > strip.width() || static_cast<qint64>(frame_height) * frame_count != strip.height()) {
    return false;
  }
  strip_ = strip;
  frame_width_ = frame_width;
  frame_height_ = frame_height;
  count_ = frame_count;
  return true;
}

void CAnimStatic::Advance() {
  if (count_ == 0) return;
  if (frame_ == kHoldFrame && hold_-- >= 2) return;
  if (frame_ == kHoldFrame - 1) hold_ = kHoldTicks;
  frame_ = frame_ + 1 == count_ ? 0 : frame_ + 1;
  update();
}

void CAnimStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (count_ == 0) return;
  QRect target(0, 0, frame_width_, frame_height_);
  target.moveCenter(rect().center());
  if (frame_width_ >= width()) target.moveLeft(0);
  if (frame_height_ >= height()) target.moveTop(0);
  painter.drawImage(target.topLeft(), strip_, QRect(0, frame_ * frame_height_, frame_width_, frame_height_));
}
