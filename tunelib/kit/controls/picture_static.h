// CPictureStatic: a picture centred in a sunken frame on the button-face
// colour, cut to the frame; "(no image)" without one. With fit on, a
// picture larger than the frame is shown whole, scaled down to it with its
// aspect kept (sharp on a high-density screen too).
#pragma once

#include <QImage>
#include <QWidget>

class CPictureStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CPictureStatic(QWidget* parent = nullptr);
  void SetBitmap(const QImage& picture);  // a null image removes it
  const QImage& GetBitmap() const { return picture_; }
  void SetFit(bool fit);
  // What is painted: the picture, or its copy scaled to the frame.
  QImage Shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  bool fit_ = false;
  mutable QImage scaled_;  // the fitted copy for the frame's last size
};
