// CSplashWnd: the start-up logo. The picture is shown centred on the desktop
// with its mask as alpha (white opaque, black clear), blended over what the
// screen showed there, fading in and out; Show runs modally for the display
// time, and a click ends it early.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  // Milliseconds since some fixed start; tests replace it.
  using Clock = std::function<qint64()>;

  explicit CSplashWnd(QWidget* owner = nullptr);
  ~CSplashWnd() override;

  // False when either picture is missing or they differ in size; otherwise
  // returns when display_ms have passed or the window was clicked.
  bool Show(const QImage& image, const QImage& mask, int display_ms, Qt::WindowFlags style = {});

  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // How far the logo is faded in: 0 clear, 1 fully shown.
  double Fade() const { return fade_; }

  // background + (image − background) × alpha × fade / 255 per colour, with
  // alpha = (red + green + blue of the mask) / 3.
  static QImage Compose(const QImage& image, const QImage& mask, const QImage& background, double fade);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Tick();
  void Finish();
  static double FadeAt(qint64 elapsed, int display_ms);

  QImage image_, mask_, background_, composed_;
  QTimer ticker_;
  Clock clock_;
  qint64 start_ = 0;
  int display_ms_ = 0;
  double fade_ = 0;
  std::function<void()> quit_;
};
