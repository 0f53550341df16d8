#include "tunelib/kit/controls/color_button.h"

#include "tunelib/kit/controls/color_name.h"
#include "tunelib/kit/controls/color_popup.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kArrowWidth = 14;
}

// The swatch is painted, so the colour is told in words.
CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) { setAccessibleDescription(ColorName(color_)); }

void CColorButton::SetColor(QColor color) {
  color_ = color;
  setAccessibleDescription(ColorName(color));
  update();
}

QSize CColorButton::sizeHint() const { return QSize(64, 24); }

void CColorButton::ShowPopup() {
  auto* popup = new CColorPopup;
  popup->SetCurrentColor(color_);
  connect(popup, &CColorPopup::Closed, this, [this](int result, QColor color) {
    if (result == CColorPopup::kColorChosen) SetColor(color);
    emit PopupClosed(result, color);
  });
  popup->Create(this);
}

void CColorButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButtonBevel, option);

  const bool pushed = isDown();
  QRect inner = rect().adjusted(3, 3, -3, -3).translated(pushed ? 1 : 0, pushed ? 1 : 0);
  QRect arrow(inner.right() - kArrowWidth + 1, inner.top(), kArrowWidth, inner.height());
  QRect swatch(inner.left() + 1, inner.top() + 1, arrow.left() - inner.left() - 5, inner.height() - 2);
  if (isEnabled()) {
    painter.fillRect(swatch, color_);
    painter.setPen(Qt::black);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
  // The etched line between swatch and arrow.
  int x = arrow.left() - 2;
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(x, inner.top() + 1, x, inner.bottom() - 1);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(x + 1, inner.top() + 1, x + 1, inner.bottom() - 1);

  QStyleOption arrow_option;
  arrow_option.initFrom(this);
  arrow_option.rect = arrow.adjusted(2, inner.height() / 2 - 4, -2, -(inner.height() / 2 - 4));
  painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow_option);

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -2, -2);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}
