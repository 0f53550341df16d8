#include "tunelib/kit/controls/color_popup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <algorithm>

#include "tunelib/kit/controls/color_popup_accessible.h"

namespace {

constexpr int kGreyRowHeight = 17;  // y 0 to 16
constexpr int kGridTop = 18;
constexpr int kBandHeight = 20;
constexpr int kButtonWidth = 60;
constexpr int kTextWidth = 90;
constexpr int kFrame = 2;  // the pop-up's own border

// The strongest and weakest component of a shade column.
void ShadeRange(int column, int* strongest, int* weakest) {
  if (column < 12) {
    int a = (column + 1) * 256 / 14;
    *strongest = (a * 63 + 48960) / 256;
    *weakest = (48960 - 192 * a) / 256;
  } else {
    double x = (column - 12) / 13.0;
    *strongest = static_cast<int>(255 * (1 - x * x));
    *weakest = 0;
  }
}

}  // namespace

CColorPopup::CColorPopup() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
  InstallColorPopupAccessible();
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(2 * kFrame + kColumns * kCell, 2 * kFrame + kGridTop + kRows * kCell + kBandHeight);
}

CColorPopup::~CColorPopup() { Finish(kCancelled); }

QColor CColorPopup::CellColor(int column, int row) {
  if (row < 0) {
    int v = 255 - 255 * column / (kColumns - 1);
    return QColor(v, v, v);
  }
  int strongest = 0, weakest = 0;
  ShadeRange(column, &strongest, &weakest);
  // Rows 0, 4, 8, ... 20: red, yellow, green, cyan, blue, magenta; between
  // them one component rises or falls; rows 21 to 23 return towards red.
  const int sector = row / 4, step = row % 4;
  const int rising = weakest + (strongest - weakest) * step / 4;
  const int falling = strongest - (strongest - weakest) * step / 4;
  int rgb[3];
  switch (sector) {
    case 0: rgb[0] = strongest, rgb[1] = rising, rgb[2] = weakest; break;
    case 1: rgb[0] = falling, rgb[1] = strongest, rgb[2] = weakest; break;
    case 2: rgb[0] = weakest, rgb[1] = strongest, rgb[2] = rising; break;
    case 3: rgb[0] = weakest, rgb[1] = falling, rgb[2] = strongest; break;
    case 4: rgb[0] = rising, rgb[1] = weakest, rgb[2] = strongest; break;
    default: rgb[0] = strongest, rgb[1] = weakest, rgb[2] = falling; break;
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

void CColorPopup::Create(QAbstractButton* owner) {
  if (owner != nullptr) {
    QRect button(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QScreen* screen = owner->screen();
    QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    QPoint at(button.left(), button.bottom() + 1);
    if (at.y() + height() > area.bottom() + 1) at.setY(button.top() - height());
    if (at.x() + width() > area.right() + 1) at.setX(area.right() + 1 - width());
    move(std::max(at.x(), 0), std::max(at.y(), 0));
  }
  hovered_ = CellOf(current_);
  show();
  setFocus();
}

void CColorPopup::SetCurrentColor(QColor color) {
  current_ = color;
  update();
}

QRect CColorPopup::CellRect(Cell cell) const {
  if (cell.row < 0) return QRect(kFrame + cell.column * kCell, kFrame, kCell, kGreyRowHeight);
  return QRect(kFrame + cell.column * kCell, kFrame + kGridTop + cell.row * kCell, kCell, kCell);
}

CColorPopup::Cell CColorPopup::CellAt(QPoint p) const {
  p -= QPoint(kFrame, kFrame);
  if (p.x() < 0 || p.x() >= kColumns * kCell) return {};
  int column = p.x() / kCell;
  if (p.y() >= 0 && p.y() < kGreyRowHeight) return {column, -1};
  if (p.y() >= kGridTop && p.y() < kGridTop + kRows * kCell) return {column, (p.y() - kGridTop) / kCell};
  return {};
}

CColorPopup::Cell CColorPopup::CellOf(QColor color) const {
  for (int row = -1; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (CellColor(column, row).rgb() == color.rgb()) return {column, row};
    }
  }
  return {};
}

QRect CColorPopup::ButtonRect(Button button) const {
  const int top = height() - kFrame - kBandHeight;
  if (button == Button::kMore) return QRect(kFrame, top, kButtonWidth, kBandHeight);
  if (button == Button::kDefault) return QRect(kFrame + kButtonWidth + 1, top, kButtonWidth, kBandHeight);
  return {};
}

CColorPopup::Button CColorPopup::ButtonAt(QPoint p) const {
  if (ButtonRect(Button::kMore).contains(p)) return Button::kMore;
  if (ButtonRect(Button::kDefault).contains(p)) return Button::kDefault;
  return Button::kNone;
}

void CColorPopup::SetHovered(Cell cell) {
  if (cell == hovered_) return;
  hovered_ = cell;
  update();
  // A screen reader follows the arrow keys from cell to cell.
  if (hovered_.valid() && hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(HoveredPlace());
    QAccessible::updateAccessibility(&event);
  }
}

CColorPopup::Cell CColorPopup::CellOfPlace(int place) { return {place % kColumns, place / kColumns - 1}; }

int CColorPopup::PlaceOfCell(Cell cell) { return cell.valid() ? (cell.row + 1) * kColumns + cell.column : -1; }

QRect CColorPopup::PlaceRect(int place) const {
  if (place == kMorePlace) return ButtonRect(Button::kMore);
  if (place == kDefaultPlace) return ButtonRect(Button::kDefault);
  if (place < 0 || place >= kCellPlaces) return {};
  return CellRect(CellOfPlace(place));
}

QColor CColorPopup::PlaceColor(int place) {
  if (place < 0 || place >= kCellPlaces) return {};
  Cell cell = CellOfPlace(place);
  return CellColor(cell.column, cell.row);
}

int CColorPopup::PlaceAt(QPoint point) const {
  Cell cell = CellAt(point);
  if (cell.valid()) return PlaceOfCell(cell);
  switch (ButtonAt(point)) {
    case Button::kMore: return kMorePlace;
    case Button::kDefault: return kDefaultPlace;
    case Button::kNone: return -1;
  }
  return -1;
}

int CColorPopup::HoveredPlace() const { return PlaceOfCell(hovered_); }

void CColorPopup::PressPlace(int place) {
  if (place < 0 || place >= kPlaces) return;
  // Queued on the pop-up itself: dropped if it is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this, place] {
        if (place == kMorePlace) return Finish(kMore);
        if (place == kDefaultPlace) return Finish(kDefault);
        hovered_ = CellOfPlace(place);
        Finish(kColorChosen);
      },
      Qt::QueuedConnection);
}

void CColorPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = kFrame;
  frame.state |= QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_FrameWindow, &frame, &painter, this);
  const QColor dark = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  for (int row = -1; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      Cell cell{column, row};
      QRect r = CellRect(cell);
      QColor color = CellColor(column, row);
      painter.fillRect(r, color);
      // A thin sunken edge; a full one around the current colour, and a
      // raised light around the hovered cell.
      bool current = color.rgb() == current_.rgb();
      painter.setPen(current ? Qt::black : dark);
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(current ? Qt::white : light);
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
      if (current) painter.drawRect(r.adjusted(1, 1, -2, -2));
      if (cell == hovered_) {
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(r.adjusted(1, 1, -2, -2));
      }
    }
  }
  for (Button button : {Button::kMore, Button::kDefault}) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = ButtonRect(button);
    option.text = button == Button::kMore ? QStringLiteral("More...") : QStringLiteral("Default");
    option.state |= pressed_ == button && ButtonAt(mapFromGlobal(QCursor::pos())) == button ? QStyle::State_Sunken
                                                                                          : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
  }
  const int top = height() - kFrame - kBandHeight;
  const int right = width() - kFrame;
  QRect preview(right - 131, top + 2, 40, kBandHeight - 4);
  painter.fillRect(preview.adjusted(0, 0, -preview.width() / 2, 0), current_);
  QColor shown = hovered_.valid() ? CellColor(hovered_.column, hovered_.row) : current_;
  painter.fillRect(preview.adjusted(preview.width() / 2, 0, 0, 0), shown);
  painter.setPen(Qt::black);
  painter.drawRect(preview.adjusted(0, 0, -1, -1));
  QRect text(right - kTextWidth, top, kTextWidth, kBandHeight);
  painter.setPen(palette().color(QPalette::ButtonText));
  if (hovered_.valid()) {
    painter.drawText(text, Qt::AlignCenter,
                     QStringLiteral("%1, %2, %3").arg(shown.red()).arg(shown.green()).arg(shown.blue()));
  }
}

void CColorPopup::mouseMoveEvent(QMouseEvent* event) {
  SetHovered(CellAt(event->position().toPoint()));
  if (pressed_ != Button::kNone) update();
}

void CColorPopup::mousePressEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  if (!rect().contains(p)) {
    Finish(kCancelled);
    return;
  }
  pressed_ = ButtonAt(p);
  update();
}

void CColorPopup::mouseReleaseEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  if (pressed_ != Button::kNone) {
    if (ButtonAt(p) == pressed_) Finish(pressed_ == Button::kMore ? kMore : kDefault);
    else Finish(kCancelled);
    return;
  }
  SetHovered(CellAt(p));
  Finish(hovered_.valid() ? kColorChosen : kCancelled);
}

void CColorPopup::keyPressEvent(QKeyEvent* event) {
  Cell cell = hovered_.valid() ? hovered_ : Cell{0, -1};
  switch (event->key()) {
    case Qt::Key_Escape: Finish(kCancelled); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Finish(hovered_.valid() ? kColorChosen : kCancelled); return;
    case Qt::Key_Left: cell.column = (cell.column + kColumns - 1) % kColumns; break;
    case Qt::Key_Right: cell.column = (cell.column + 1) % kColumns; break;
    case Qt::Key_Up: cell.row = cell.row <= -1 ? kRows - 1 : cell.row - 1; break;
    case Qt::Key_Down: cell.row = cell.row >= kRows - 1 ? -1 : cell.row + 1; break;
    default: QWidget::keyPressEvent(event); return;
  }
  SetHovered(cell);
}

void CColorPopup::closeEvent(QCloseEvent* event) {
  Finish(kCancelled);
  event->accept();
}

void CColorPopup::Finish(int result) {
  if (finished_) return;
  finished_ = true;
  QColor chosen = result == kColorChosen ? CellColor(hovered_.column, hovered_.row) : QColor();
  emit Closed(result, chosen);
  if (isVisible()) close();
}
