// The skin of one dialog or sheet: the switch copied at construction and the
// tinted picture, loaded on first paint and dropped when the palette or the
// style changes, so that the next paint tints it afresh.
#pragma once

#include <QImage>

class QEvent;
class QWidget;

class SkinHolder {
 public:
  SkinHolder();
  bool enabled() const { return enabled_; }
  // The tinted skin for owner's palette, null when there is none.
  const QImage& Skin(const QWidget& owner);
  // Drops the skin on palette and style changes; true when it did.
  bool HandleChange(const QEvent& event);

 private:
  bool enabled_;
  bool tried_ = false;
  QImage skin_;
};
