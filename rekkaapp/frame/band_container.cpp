#include "rekkaapp/frame/band_container.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "rekkaapp/tree/content_tree.h"
#include "tunelib/kit/controls/role_accessible.h"

namespace rekkaapp {

namespace {

// The band is a pane named by its title, as its caption strip shows.
QString BandText(const QWidget* band, QAccessible::Text t) {
  return t == QAccessible::Name ? band->windowTitle() : QString();
}

QAccessibleInterface* BandFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("rekkaapp::CBandContainerWnd")) return nullptr;
  return new CRoleAccessible(static_cast<QWidget*>(object), QAccessible::Pane, BandText);
}

}  // namespace

CBandContainerWnd::CBandContainerWnd(const QString& title, QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(BandFactory), true);
  (void)installed;
  setWindowTitle(title);
  setMouseTracking(true);
  connect(qApp, &QApplication::focusChanged, this, [this] { FocusMoved(); });
}

CBandContainerWnd::~CBandContainerWnd() { disconnect(qApp, nullptr, this, nullptr); }

int CBandContainerWnd::CaptionHeight() const { return fontMetrics().height() + 6; }

void CBandContainerWnd::CreateBand() {
  if (content_) return;
  hide_button_ = new QToolButton(this);
  hide_button_->setAutoRaise(true);
  hide_button_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  hide_button_->setToolTip(QStringLiteral("Hide %1").arg(windowTitle()));
  hide_button_->setAccessibleName(hide_button_->toolTip());  // it shows only a picture
  connect(hide_button_, &QToolButton::clicked, this, &CBandContainerWnd::hideRequested);
  content_ = CreateContent();
  if (content_) {
    if (content_->accessibleName().isEmpty()) content_->setAccessibleName(windowTitle());
    content_->setParent(this);
    content_->show();
  }
  resizeEvent(nullptr);
}

void CBandContainerWnd::resizeEvent(QResizeEvent*) {
  const int caption = CaptionHeight();
  const int inner = width() - kSizingStrip;
  if (hide_button_) hide_button_->setGeometry(inner - caption, 0, caption, caption);
  if (content_) content_->setGeometry(0, caption, inner, height() - caption);
}

void CBandContainerWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int caption = CaptionHeight();
  const QPalette& pal = palette();
  QColor from = active_ ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Mid);
  QColor to = active_ ? from.lighter(150) : pal.color(QPalette::Midlight);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(QRect(0, 0, width() - kSizingStrip, caption), gradient);
  QFont small = font();
  small.setBold(true);
  painter.setFont(small);
  painter.setPen(active_ ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
  painter.drawText(QRect(6, 0, width() - caption - 12, caption), Qt::AlignVCenter | Qt::AlignLeft,
                   windowTitle());
  // The sizing strip.
  painter.fillRect(QRect(width() - kSizingStrip, 0, kSizingStrip, height()), pal.color(QPalette::Button));
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(width() - 1, 0, width() - 1, height());
}

bool CBandContainerWnd::OnSizingStrip(const QPoint& pos) const {
  return pos.x() >= width() - kSizingStrip;
}

void CBandContainerWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnSizingStrip(event->position().toPoint())) {
    dragging_ = true;
    drag_offset_ = event->position().toPoint().x() - width();
    grabKeyboard();
    return;
  }
  if (content_ && !content_->isAncestorOf(QApplication::focusWidget()) &&
      QApplication::focusWidget() != content_) {
    content_->setFocus();
  }
}

void CBandContainerWnd::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  setCursor(dragging_ || OnSizingStrip(pos) ? Qt::SplitHCursor : Qt::ArrowCursor);
  if (dragging_) emit edgeDragged(mapToParent(pos).x() - drag_offset_);
}

void CBandContainerWnd::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_) return;
  dragging_ = false;
  releaseKeyboard();
}

void CBandContainerWnd::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    dragging_ = false;
    releaseKeyboard();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CBandContainerWnd::FocusMoved() {
  QWidget* focus = QApplication::focusWidget();
  bool inside = focus && (focus == this || isAncestorOf(focus));
  if (inside != active_) {
    active_ = inside;
    update();
  }
}

CContentBand::CContentBand(CBrowserDoc* doc, QWidget* parent)
    : CBandContainerWnd(QStringLiteral("Content"), parent), doc_(doc) {}

QWidget* CContentBand::CreateContent() { return new CContentTree(doc_, this); }

CContentTree* CContentBand::tree() const { return static_cast<CContentTree*>(content()); }

}  // namespace rekkaapp
