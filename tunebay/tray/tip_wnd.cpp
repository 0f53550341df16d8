/*
 * Keeps one reusable window whose text, flags, point and deadline are set together when a tip is
 * shown. From then on a repeating timer compares the cursor and the clock with those stored
 * values, and hiding stops the timer. Measuring and painting share the same font, text options and
 * insets, so a change to one must be made to the other or the text no longer fits its window.
 */
#include "tunebay/tray/tip_wnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QScreen>
#include <QToolTip>

#include <cstdlib>

#include "tunebay/tray/tip_placement.h"

namespace tunebay::tray {

namespace {

constexpr int kInsetX = 5;
constexpr int kInsetY = 2;

// Centred lines, wrapped at words, or anywhere in a word too long for a line.
QTextOption TextOption() {
  QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Measures without a visible window by painting to a one-pixel image. The width is fixed and the
// height practically unlimited, so wrapping alone decides the height. toSize() rounds to nearest,
// and the extra pixel makes up for a fraction rounded down.
QSize TextSize(const QFont& font, const QString& text) {
  QImage scratch(1, 1, QImage::Format_ARGB32);
  QPainter painter(&scratch);
  painter.setFont(font);
  const QRectF bounds = painter.boundingRect(QRectF(0, 0, kTipTextWidth, 1e6), text, TextOption());
  return bounds.size().toSize() + QSize(1, 1);
}

bool Near(QPoint a, QPoint b, int distance) {
  return std::abs(a.x() - b.x()) < distance && std::abs(a.y() - b.y()) < distance;
}

}  // namespace

CTipWnd::CTipWnd(PlayerClock* clock, std::function<QPoint()> cursor)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      clock_(clock),
      cursor_(std::move(cursor)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Otherwise Qt could take the closing of this window for the last one and end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("CTipWnd");
  setWindowTitle(QStringLiteral("Tunebay tip"));
  resize(100, 100);
  check_timer_.setInterval(kTipCheckMs);
  connect(&check_timer_, &QTimer::timeout, this, &CTipWnd::Check);
}

QPoint CTipWnd::Cursor() const { return cursor_ ? cursor_() : QCursor::pos(); }

const QFont& CTipWnd::TipFont() {
  if (!font_) font_ = QApplication::font("QStatusBar");
  return *font_;
}

void CTipWnd::Show(int x, int y, const std::string& text, int flags) {
  flags_ = flags;
  // The sum may wrap: 8000 ms after tick 0xFFFFF000 is 0x00000F40. Check() allows for this by
  // looking at the signed difference.
  deadline_ = clock_->TickCount() + kTipLifetimeMs;
  text_ = QString::fromStdString(text);
  position_ = QPoint(x, y);
  // The cursor's place, not (x, y): a pop-up tip stands at the panel, far from where the mouse may
  // be.
  anchor_ = Cursor();
  check_timer_.start();
  Place();
  show();
  update();
}

bool CTipWnd::Hide() {
  check_timer_.stop();
  if (!isVisible()) return false;
  hide();
  return true;
}

// Deadline, anchor and flags stay as they were, so new text does not lengthen the tip's life.
void CTipWnd::SetText(const std::string& text) {
  text_ = QString::fromStdString(text);
  Place();
  update();
}

void CTipWnd::Place() {
  QScreen* screen = QGuiApplication::screenAt(position_);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QSize text = TextSize(TipFont(), text_);
  QSize size(text.width() + 2 * kInsetX, text.height() + 2 * kInsetY);
  size = size.boundedTo(area.size());
  setGeometry(PlaceTip(position_.x(), position_.y(), size, area, flags_));
}

void CTipWnd::Check() {
  // Near() is strict, so a move of one pixel keeps the tip and a move of two on either axis hides
  // it.
  if ((flags_ & kTipHideOnLeave) && !Near(Cursor(), anchor_, 2)) {
    Hide();
    return;
  }
  // Ticks wrap: the deadline has passed when the difference is "positive".
  if ((flags_ & kTipHideAfterTimeout) && static_cast<int32_t>(clock_->TickCount() - deadline_) >= 0) Hide();
}

void CTipWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette palette = QToolTip::palette();
  painter.fillRect(rect(), palette.color(QPalette::ToolTipBase));
  painter.setPen(Qt::black);
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; without the
  // shrink the right and bottom edges would be clipped.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(palette.color(QPalette::ToolTipText));
  painter.setFont(TipFont());
  painter.drawText(QRectF(rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY)), text_, TextOption());
}

void CTipWnd::HideOnClick() {
  if (flags_ & kTipHideOnClick) Hide();
}

void CTipWnd::mousePressEvent(QMouseEvent*) { HideOnClick(); }
void CTipWnd::mouseReleaseEvent(QMouseEvent*) { HideOnClick(); }

void CTipWnd::changeEvent(QEvent* event) {
  // The system's fonts or colours changed: the next tip measures afresh.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    font_.reset();
    Hide();
  }
  QWidget::changeEvent(event);
}

bool CTipWnd::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::ApplicationPaletteChange ||
      event->type() == QEvent::StyleChange) {
    font_.reset();
    Hide();
  }
  return QWidget::event(event);
}

}  // namespace tunebay::tray
