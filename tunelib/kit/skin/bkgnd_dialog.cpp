#include "tunelib/kit/skin/bkgnd_dialog.h"

#include <QEvent>
#include <QPainter>

#include "tunelib/kit/skin/skin_bitmap.h"
#include "tunelib/kit/skin/skin_settings.h"

CBkgndDialog::CBkgndDialog(QWidget* parent) : QDialog(parent) {}

void CBkgndDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (skin_.enabled() && IsTrueColorDisplay()) TileSkin(painter, skin_.Skin(*this), rect(), QPoint(0, 0));
  PaintCaptionBand(painter, QRect(0, 0, width(), kCaptionBand), isActiveWindow());
  QDialog::paintEvent(event);
}

void CBkgndDialog::changeEvent(QEvent* event) {
  if (skin_.HandleChange(*event)) update();
  if (event->type() == QEvent::ActivationChange) update(0, 0, width(), kCaptionBand);
  QDialog::changeEvent(event);
}
