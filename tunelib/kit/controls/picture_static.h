// CPictureStatic: a picture centred in a sunken frame on the button-face
// colour, cut to the frame; "(no image)" without one.
#pragma once

#include <QImage>
#include <QWidget>

class CPictureStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CPictureStatic(QWidget* parent = nullptr);
  void SetBitmap(const QImage& picture);  // a null image removes it
  const QImage& GetBitmap() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
