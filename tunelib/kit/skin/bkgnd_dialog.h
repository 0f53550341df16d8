// CBkgndDialog: a dialog with the skin tiled from its top-left corner (when
// skins are on and the display shows more than 256 colours) and, when custom
// captions are on, the gradient band along its top.
#pragma once

#include <QDialog>

#include "tunelib/kit/skin/skin_holder.h"

class CBkgndDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CBkgndDialog(QWidget* parent = nullptr);

  bool IsSkinned() const { return skin_.enabled(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SkinHolder skin_;
};
