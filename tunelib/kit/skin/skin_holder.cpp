#include "tunelib/kit/skin/skin_holder.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "tunelib/kit/skin/skin_bitmap.h"
#include "tunelib/kit/skin/skin_settings.h"

SkinHolder::SkinHolder() : enabled_(IsSkinEnabled()) {}

const QImage& SkinHolder::Skin(const QWidget& owner) {
  if (enabled_ && !tried_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    skin_ = LoadSkin(owner.palette());
    QApplication::restoreOverrideCursor();
    tried_ = true;
  }
  return skin_;
}

bool SkinHolder::HandleChange(const QEvent& event) {
  switch (event.type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
      skin_ = QImage();
      tried_ = false;
      return true;
    default:
      return false;
  }
}
