#include "tunelib/kit/links/hyper_link.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <optional>

#include "tunelib/kit/links/hyper_link_accessible.h"
#include "tunelib/kit/links/link_error.h"
#include "tunelib/kit/links/open_link.h"

namespace {

// Plain values of the user-interface thread.
CHyperLink::Colors& LinkColors() {
  static CHyperLink::Colors colors;
  return colors;
}

std::optional<QCursor>& LinkCursor() {
  static std::optional<QCursor> cursor;
  return cursor;
}

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
  InstallHyperLinkAccessible();
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
}

CHyperLink::CHyperLink(const QString& text, const QString& address, QWidget* parent) : CHyperLink(parent) {
  setText(text);
  Attach(address);
}

void CHyperLink::Attach(const QString& address) {
  attached_ = true;
  if (!address.isEmpty()) address_ = address;
  if (address_.isEmpty()) address_ = text();
  if (text().isEmpty()) setText(address_);
  MakeFont();
  if (flags_ & kFitToText) FitToText();
  if (!(flags_ & kNoDefaultCursor) && !LinkCursor()) ResetLinkCursor();
  if (LinkCursor()) setCursor(*LinkCursor());
  setToolTip(address_);
}

void CHyperLink::MakeFont() {
  QFont font = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
  if (testAttribute(Qt::WA_SetFont)) font = this->font();
  font.setUnderline(flags_ & kUnderline);
  setFont(font);
}

void CHyperLink::FitToText() {
  const QRect before = geometry();
  QSize size = sizeHint();
  QRect after(before.topLeft(), size);
  Qt::Alignment align = alignment();
  if (align & Qt::AlignHCenter) after.moveLeft(before.center().x() - size.width() / 2);
  else if (align & Qt::AlignRight) after.moveRight(before.right());
  if (align & Qt::AlignVCenter) after.moveTop(before.center().y() - size.height() / 2);
  setGeometry(after);
}

// Both refit the control while it is hidden, so that it never shows at
// its old size with the new text; a control its owner hid stays hidden.
void CHyperLink::SetAddress(const QString& address) {
  const bool shown = !isHidden();
  if (shown) hide();
  address_ = address;
  if (flags_ & kFitToText) FitToText();
  setToolTip(address_);
  if (shown) show();
}

void CHyperLink::SetWindowText(const QString& text) {
  const bool shown = !isHidden();
  if (shown) hide();
  setText(text);
  if (flags_ & kFitToText) FitToText();
  if (shown) show();
}

void CHyperLink::SetLinkFont(const QFont& font) {
  QFont copy = font;
  copy.setUnderline(flags_ & kUnderline);
  setFont(copy);
  if (flags_ & kFitToText) FitToText();
}

bool CHyperLink::ModifyFlags(uint32_t remove, uint32_t add, bool redraw) {
  if (remove & add) return false;
  const uint32_t before = flags_;
  flags_ = (flags_ & ~remove) | add;
  if (redraw) {
    if ((before ^ flags_) & kUnderline) {
      QFont font = this->font();
      font.setUnderline(flags_ & kUnderline);
      setFont(font);
    }
    if ((add & kFitToText) && !(before & kFitToText)) FitToText();
    if (remove & kHover) update();
  }
  return true;
}

void CHyperLink::SetVisited(bool visited) {
  const bool changed = visited_ != visited;
  visited_ = visited;
  if (changed) {
    QAccessible::State traversed;
    traversed.traversed = true;
    QAccessibleStateChangeEvent event(this, traversed);
    QAccessible::updateAccessibility(&event);
  }
  update();
}

QColor CHyperLink::ChosenColor(bool* set_by_program) const {
  const Colors& colors = LinkColors();
  auto pick = [this, set_by_program](const QColor& set, QPalette::ColorRole role) {
    *set_by_program = set.isValid();
    return set.isValid() ? set : palette().color(role);
  };
  if (hover_ && (flags_ & kHover)) return pick(colors.hover, QPalette::Highlight);
  if (active_ && !(flags_ & kNoActiveColor)) return pick(colors.active, QPalette::Highlight);
  if (visited_) return pick(colors.visited, QPalette::LinkVisited);
  return pick(colors.link, QPalette::Link);
}

// The palette's colours are the desktop's own choice. Colours a program set
// are made for light backgrounds: on a dark one they can hardly be read, and
// the palette's link colours are used instead.
QColor CHyperLink::TextColor() const {
  bool set_by_program = false;
  const QColor chosen = ChosenColor(&set_by_program);
  if (!set_by_program) return chosen;
  const QColor background = palette().color(backgroundRole());
  // Perceived brightness, 0..255: pure blue is dark although its lightness is middling.
  auto luma = [](const QColor& c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; };
  if (std::abs(luma(chosen) - luma(background)) >= kLegibleLightness) return chosen;
  return palette().color(visited_ ? QPalette::LinkVisited : QPalette::Link);
}

void CHyperLink::OpenAddress() {
  auto explain = [this, was_visited = visited_](int code) {
    SetVisited(was_visited);
    QApplication::beep();
    ShowLinkError(code, window());
  };
  int result = OpenLink(address_, kShowNormal, this, explain);
  if (result <= 32) {
    explain(result);
    return;
  }
  SetVisited(true);
}

void CHyperLink::SetLinkColors(QColor link, QColor active, QColor visited, QColor hover) {
  LinkColors() = {link, active, visited, hover};
}
void CHyperLink::SetColors(const Colors& colors) { LinkColors() = colors; }
CHyperLink::Colors CHyperLink::GetColors() { return LinkColors(); }
void CHyperLink::SetLinkCursor(const QCursor& cursor) { LinkCursor() = cursor; }
void CHyperLink::ResetLinkCursor() { LinkCursor() = QCursor(Qt::PointingHandCursor); }
QCursor CHyperLink::GetLinkCursor() { return LinkCursor().value_or(QCursor()); }

void CHyperLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(TextColor());
  painter.setFont(font());
  Qt::Alignment align = alignment();
  int flags = static_cast<int>(align) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
  painter.drawText(contentsRect(), flags, text());
  if (hasFocus()) {
    QRect around = painter.boundingRect(contentsRect(), flags, text()).adjusted(-1, 0, 1, 1);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(around.adjusted(0, 0, -1, -1));
  }
}

void CHyperLink::showEvent(QShowEvent* event) {
  if (!attached_) Attach();
  QLabel::showEvent(event);
}

void CHyperLink::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  update();
}

void CHyperLink::enterEvent(QEnterEvent* event) {
  SetHover(true);
  QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
  SetHover(false);
  QLabel::leaveEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
  SetHover(rect().contains(event->position().toPoint()));
  QLabel::mouseMoveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  if (flags_ & kFocusOnClick) setFocus(Qt::MouseFocusReason);
  if (flags_ & kOpenOnButtonDown) OpenAddress();
  active_ = true;
  update();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  if (active_ && !(flags_ & kOpenOnButtonDown) && rect().contains(event->position().toPoint())) OpenAddress();
  if (!hasFocus()) {
    active_ = false;
    update();
  }
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
  // Enter as well as the space bar, as links in a web browser open.
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    OpenAddress();
    return;
  }
  QLabel::keyPressEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
  active_ = true;
  update();
  QLabel::focusInEvent(event);
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
  hover_ = false;
  active_ = false;
  update();
  QLabel::focusOutEvent(event);
}
