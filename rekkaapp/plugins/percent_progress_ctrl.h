// CPercentProgressCtrl: a progress bar that paints its own "%d %%" across
// the filled part (highlight-text colour) and the rest (window-text colour).
// It keeps its range and position itself; a span of 0 shows 0 %, and totals
// beyond 16 bits are scaled (the range is held in full). Assistive
// technology sees a progress bar with the percentage as its value.
#pragma once

#include <QWidget>
#include <cstdint>

class CPercentProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CPercentProgressCtrl(QWidget* parent = nullptr);

  void SetRange(uint32_t lower, uint32_t upper);
  void SetPos(uint32_t position);
  uint32_t pos() const { return position_; }
  // The whole percentage shown.
  int Percent() const;

  QSize sizeHint() const override { return {240, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t lower_ = 0;
  uint32_t upper_ = 100;
  uint32_t position_ = 0;
};
