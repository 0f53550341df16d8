// CColorButton: a push button that shows a colour swatch and a drop-down
// arrow. Pressing it is for its owner to answer, usually with ShowPopup.
// Its accessible description names the colour (ColorName).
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

  // Opens a CColorPopup at the button with the button's colour as current.
  // A chosen colour becomes the button's; PopupClosed reports every result
  // (CColorPopup::Result) so that the owner can answer "Default" and
  // "More...".
  void ShowPopup();

 signals:
  void PopupClosed(int result, QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::black;
};
