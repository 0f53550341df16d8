// CAnimStatic: plays a strip of equal frames stacked from the top, one frame
// every 60 ms, holding the tenth frame (index 9) for 13 ticks. Frames smaller
// than the control are centred on black; without a strip it shows black.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class CAnimStatic : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 60;
  static constexpr int kHoldFrame = 9;
  static constexpr int kHoldTicks = 13;

  explicit CAnimStatic(QWidget* parent = nullptr);

  // False, keeping no strip, unless the strip is exactly frame_count frames
  // high and at least one frame wide.
  bool SetBitmap(const QImage& strip, int frame_width, int frame_height, int frame_count);
  const QImage& GetBitmap() const { return strip_; }
  int CurrentFrame() const { return frame_; }
  int FrameCount() const { return count_; }

  // One tick of the animation (the timer's work).
  void Advance();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage strip_;
  int frame_width_ = 0, frame_height_ = 0, count_ = 0;
  int frame_ = 0, hold_ = 0;
  QTimer timer_;
};
