// CColorButton: a push button that shows a colour swatch and a drop-down
// arrow. Pressing it is for its owner to answer, usually by opening a
// CColorPopup at it.
#pragma once

#include <QColor>
#include <QPushButton>

class CColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CColorButton(QWidget* parent = nullptr);
  void SetColor(QColor color);
  QColor GetColor() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::black;
};
