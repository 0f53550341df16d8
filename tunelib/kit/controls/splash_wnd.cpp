#include "tunelib/kit/controls/splash_wnd.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "tunelib/kit/controls/role_accessible.h"

namespace {

constexpr int kTickMs = 16;
// The share of the display time spent fading in, and again fading out.
constexpr double kFadeShare = 0.25;

qint64 SteadyNow() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer.elapsed();
}

// The logo window is named after the program it announces.
QString SplashText(const QWidget*, QAccessible::Text t) {
  return t == QAccessible::Name ? QGuiApplication::applicationDisplayName() : QString();
}

QAccessibleInterface* SplashFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CSplashWnd")) return nullptr;
  return new CRoleAccessible(static_cast<QWidget*>(object), QAccessible::Window, SplashText);
}

}  // namespace

CSplashWnd::CSplashWnd(QWidget* owner) : QWidget(owner), clock_(SteadyNow) {
  static const bool installed = (QAccessible::installFactory(SplashFactory), true);
  (void)installed;
  ticker_.setInterval(kTickMs);
  connect(&ticker_, &QTimer::timeout, this, &CSplashWnd::Tick);
}

CSplashWnd::~CSplashWnd() = default;

QImage CSplashWnd::Compose(const QImage& image, const QImage& mask, const QImage& background, double fade) {
  QImage out = background.convertToFormat(QImage::Format_RGB32);
  QImage picture = image.convertToFormat(QImage::Format_RGB32);
  QImage alpha = mask.convertToFormat(QImage::Format_RGB32);
  const int scale = static_cast<int>(std::clamp(fade, 0.0, 1.0) * 256);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    auto* m = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      int a = (qRed(m[x]) + qGreen(m[x]) + qBlue(m[x])) / 3 * scale / 256;
      auto mix = [a](int back, int front) { return back + (front - back) * a / 255; };
      row[x] = qRgb(mix(qRed(row[x]), qRed(src[x])), mix(qGreen(row[x]), qGreen(src[x])),
                    mix(qBlue(row[x]), qBlue(src[x])));
    }
  }
  return out;
}

bool CSplashWnd::Show(const QImage& image, const QImage& mask, int display_ms, Qt::WindowFlags style) {
  if (image.isNull() || mask.isNull() || image.size() != mask.size()) return false;
  image_ = image;
  mask_ = mask;
  display_ms_ = std::max(display_ms, 0);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | style);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(mask.size());

  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, width(), height());
  QRect place(QPoint(0, 0), mask.size());
  place.moveCenter(area.center());
  place.moveTopLeft(QPoint(std::max(place.left(), 0), std::max(place.top(), 0)));
  move(place.topLeft());
  // What the desktop shows under the window, taken before it appears.
  if (screen != nullptr) background_ = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
  if (background_.size() != mask.size()) {
    background_ = QImage(mask.size(), QImage::Format_RGB32);
    background_.fill(palette().color(QPalette::Window));
  }

  start_ = clock_();
  fade_ = FadeAt(0, display_ms_);
  composed_ = Compose(image_, mask_, background_, fade_);
  QEventLoop loop;
  quit_ = [&loop] { loop.quit(); };
  show();
  ticker_.start();
  if (display_ms_ > 0) loop.exec();
  Finish();
  quit_ = nullptr;
  return true;
}

double CSplashWnd::FadeAt(qint64 elapsed, int display_ms) {
  double ramp = display_ms * kFadeShare;
  if (ramp <= 0) return 1.0;
  double in = elapsed / ramp, out = (display_ms - elapsed) / ramp;
  return std::clamp(std::min(in, out), 0.0, 1.0);
}

void CSplashWnd::Tick() {
  qint64 elapsed = clock_() - start_;
  if (elapsed >= display_ms_) {
    Finish();
    return;
  }
  double fade = FadeAt(elapsed, display_ms_);
  if (fade != fade_) {
    fade_ = fade;
    composed_ = Compose(image_, mask_, background_, fade_);
    update();
  }
}

void CSplashWnd::Finish() {
  ticker_.stop();
  hide();
  if (quit_) quit_();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, composed_);
}

void CSplashWnd::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Finish();
}
