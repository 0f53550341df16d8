#include "tunebay/tray/tray_menu.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QtMath>
#include <qdrawutil.h>

#include "tunebay/tray/command_pictures.h"

namespace tunebay::tray {

namespace {

constexpr int kBannerWidth = 22;
constexpr int kPictureSize = 16;
constexpr int kPictureColumn = kPictureSize + 6;  // picture and its frame
constexpr int kTextGap = 6;                       // after the picture column
constexpr int kArrowColumn = 18;                  // sub-menu arrow
constexpr int kRightColumnGap = 20;               // between the text and its right column
constexpr int kSeparatorHeight = 9;

QFont TitleFont(const QFont& base) {
  QFont font(base);
  font.setItalic(true);
  return font;
}

QString StripMnemonics(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The item's text as QMenu hands it to the style: the action's text, its
// shortcut after a tab.
bool IsItemOf(const QStyleOptionMenuItem* item, const QAction* action) {
  if (action->isSeparator()) return false;
  const QString& text = item->text;
  const QString own = action->text();
  return text == own || (text.startsWith(own) && text.size() > own.size() && text[own.size()] == u'\t');
}

// While QMenu measures, the option's rectangle is the whole menu's, so the
// action there is some other one: measuring goes by the text instead. While
// it paints, the rectangle is the item's own.
QAction* PaintedAction(const QStyleOptionMenuItem* item, const QWidget* widget) {
  const auto* menu = qobject_cast<const QMenu*>(widget);
  if (!menu) return nullptr;
  QAction* at = menu->actionAt(item->rect.center());
  if (at && IsItemOf(item, at)) return at;
  for (QAction* action : menu->actions()) {
    if (IsItemOf(item, action)) return action;
  }
  return nullptr;
}

QStringList PiecesOf(const QStyleOptionMenuItem* item, const QAction* action) {
  if (action && action->data().canConvert<QStringList>()) {
    const QStringList pieces = action->data().toStringList();
    if (!pieces.isEmpty()) return pieces;
  }
  return {item->text};
}

// The width the text needs, every piece in the wider of the two fonts.
qreal TextWidth(const SplitText& text, const QFont& font) {
  const QFontMetricsF normal(font);
  const QFontMetricsF title(TitleFont(font));
  qreal width = 0;
  for (const QString& piece : text.pieces) {
    const QString shown = StripMnemonics(piece);
    width += qMax(normal.horizontalAdvance(shown), title.horizontalAdvance(shown));
  }
  if (!text.right.isEmpty()) width += kRightColumnGap + normal.horizontalAdvance(StripMnemonics(text.right));
  return width;
}

void DrawCheckMark(QPainter* p, const QRect& box, const QColor& colour) {
  QPainterPath tick;
  const QPointF c = box.center();
  tick.moveTo(c + QPointF(-4.5, 0));
  tick.lineTo(c + QPointF(-1.5, 3.5));
  tick.lineTo(c + QPointF(4.5, -3.5));
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p->drawPath(tick);
  p->restore();
}

// A picture of a single grey (a theme's symbolic icon, our own ink-only
// ones) is a shape meant to be drawn in the text colour: as it is, it would
// vanish on a dark menu or fade on a light one. A grey picture with light
// and dark parts (a sheet of paper, a disc) is drawn as it is.
bool IsShapeOnly(const QImage& image) {
  int darkest = 255, lightest = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      if (qAlpha(c) < 16) continue;
      const int r = qRed(c), g = qGreen(c), b = qBlue(c);
      if (qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) > 24) return false;
      darkest = qMin(darkest, g);
      lightest = qMax(lightest, g);
    }
  }
  return lightest - darkest <= 8;
}

void DrawPicture(QPainter* p, const QIcon& icon, const QRect& box, bool enabled, const QColor& ink) {
  const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
  QImage image = icon.pixmap(box.size(), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  if (IsShapeOnly(icon.pixmap(box.size(), ratio).toImage().convertToFormat(QImage::Format_ARGB32))) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), ink);
  }
  // A theme without the size asked for gives a smaller picture: it fills
  // the box all the same.
  const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->drawImage(QRectF(box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2,
                      shown.width(), shown.height()),
               image);
}

// Draws the pieces from the area's left on.
void DrawPieces(QPainter* p, const QStringList& pieces, QRect area, const QFont& normal, const QColor& colour) {
  const QFont title = TitleFont(normal);
  qreal x = area.left();
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (pieces[i].isEmpty()) continue;
    const QFont& font = i % 2 ? title : normal;
    p->setFont(font);
    p->setPen(colour);
    const QRectF rect(x, area.top(), area.left() + area.width() - x, area.height());
    p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, pieces[i]);
    x += QFontMetricsF(font).horizontalAdvance(StripMnemonics(pieces[i]));
  }
}

// Text of one item, embossed when disabled.
void DrawItemText(QPainter* p, const SplitText& text, QRect area, const QFont& font, const QColor& colour,
                  const QPalette& palette, bool enabled) {
  auto draw = [&](QRect at, const QColor& c) {
    DrawPieces(p, text.pieces, at, font, c);
    if (!text.right.isEmpty()) {
      p->setFont(font);
      p->setPen(c);
      p->drawText(at, Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text.right);
    }
  };
  if (enabled) {
    draw(area, colour);
  } else {
    draw(area.translated(1, 1), palette.color(QPalette::Light));
    draw(area, palette.color(QPalette::Disabled, QPalette::Text));
  }
}

}  // namespace

SplitText SplitMenuText(const QStringList& pieces) {
  SplitText split;
  bool right = false;
  for (const QString& piece : pieces) {
    if (right) {
      split.right += piece;
      continue;
    }
    const qsizetype tab = piece.indexOf(u'\t');
    if (tab < 0) {
      split.pieces << piece;
    } else {
      split.pieces << piece.left(tab);
      split.right = piece.mid(tab + 1);
      right = true;
    }
  }
  return split;
}

CMenuStyle::CMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int CMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* data) const {
  // A long menu on a low screen scrolls rather than splitting into columns.
  if (hint == SH_Menu_Scrollable) return 1;
  return QProxyStyle::styleHint(hint, option, widget, data);
}

int CMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_SmallIconSize) return kPictureSize;
  if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 1;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize CMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || !item) return QProxyStyle::sizeFromContents(type, option, size, widget);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) return QSize(size.width(), kSeparatorHeight);
  // Items of the same text may differ in their pieces: the widest counts.
  qreal width = TextWidth(SplitMenuText(PiecesOf(item, nullptr)), item->font);
  if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
    for (const QAction* action : menu->actions()) {
      if (IsItemOf(item, action)) width = qMax(width, TextWidth(SplitMenuText(PiecesOf(item, action)), item->font));
    }
  }
  const QFontMetrics normal(item->font);
  const int height = qMax(normal.height() + 4, kPictureSize + 4);
  return QSize(kPictureColumn + kTextGap + qCeil(width) + kArrowColumn, height);
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                             const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuItem || !item) {
    QProxyStyle::drawControl(element, option, p, widget);
    return;
  }
  const QRect r = item->rect;
  const QPalette& palette = item->palette;
  p->save();
  p->fillRect(r, palette.color(QPalette::Window));
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    const int y = r.center().y();
    p->setPen(palette.color(QPalette::Mid));
    p->drawLine(r.left() + 2, y, r.right() - 2, y);
    p->setPen(palette.color(QPalette::Light));
    p->drawLine(r.left() + 2, y + 1, r.right() - 2, y + 1);
    p->restore();
    return;
  }
  const bool enabled = item->state & State_Enabled;
  const bool selected = (item->state & State_Selected) && enabled;
  const bool checked = item->checked;
  const bool has_picture = !item->icon.isNull();
  const QRect picture(r.left() + 3, r.top() + (r.height() - kPictureSize) / 2, kPictureSize, kPictureSize);
  const int text_left = r.left() + kPictureColumn + kTextGap;

  if (selected) {
    const int from = has_picture || checked ? r.left() + kPictureColumn + 1 : r.left();
    p->fillRect(QRect(from, r.top(), r.right() - from + 1, r.height()), palette.color(QPalette::Highlight));
  }
  if (has_picture) {
    if (checked) {
      // A checked picture sits in a sunken, lighter frame.
      const QBrush inside = palette.brush(QPalette::Base);
      qDrawShadePanel(p, picture.adjusted(-2, -2, 2, 2), palette, true, 1, &inside);
    }
    DrawPicture(p, item->icon, picture, enabled,
                palette.color(enabled ? (selected ? QPalette::HighlightedText : QPalette::Text) : QPalette::Mid));
  } else if (checked) {
    DrawCheckMark(p, picture, palette.color(enabled ? QPalette::Text : QPalette::Mid));
  }

  const QColor colour = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QRect text_area(text_left, r.top(), r.right() + 1 - kArrowColumn - text_left, r.height());
  DrawItemText(p, SplitMenuText(PiecesOf(item, PaintedAction(item, widget))), text_area, item->font, colour, palette,
               enabled);

  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    QStyleOption arrow(*option);
    arrow.rect = QRect(r.right() - kArrowColumn + 4, r.top() + (r.height() - 9) / 2, 9, 9);
    arrow.palette.setColor(QPalette::ButtonText, colour);
    arrow.palette.setColor(QPalette::WindowText, colour);
    QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, p, widget);
  }
  p->restore();
}

CTrayMenu::CTrayMenu(QWidget* parent) : QMenu(parent), style_(new CMenuStyle) {
  style_->setParent(this);
  setStyle(style_);
  setObjectName("TrayMenu");
}

void CTrayMenu::AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::kSeparator) {
      menu->addSeparator();
      continue;
    }
    QStringList pieces;
    for (const std::string& piece : item.pieces) pieces << QString::fromStdString(piece);
    const QString text = pieces.join(QString());
    QAction* action = nullptr;
    if (item.kind == MenuItem::Kind::kSubmenu) {
      QMenu* sub = menu->addMenu(text);
      sub->setStyle(style_);
      AddItems(sub, item.children);
      action = sub->menuAction();
    } else {
      action = menu->addAction(text);
      action->setProperty(kCommandProperty, item.id);
    }
    action->setData(pieces);
    if (item.picture) action->setIcon(CommandPicture(item.picture));
    action->setEnabled(item.enabled);
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (item.is_default) {
      QFont bold = menu->font();
      bold.setWeight(QFont::DemiBold);
      action->setFont(bold);
    }
    action->setIconVisibleInMenu(true);
  }
}

void CTrayMenu::Fill(const std::vector<MenuItem>& items, bool show_banner) {
  // The sub-menus of the last opening are children of this menu.
  for (QMenu* sub : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) sub->deleteLater();
  clear();
  banner_ = show_banner;
  setContentsMargins(banner_ ? kBannerWidth : 0, 0, 0, 0);
  AddItems(this, items);
}

void CTrayMenu::paintEvent(QPaintEvent* event) {
  QMenu::paintEvent(event);
  if (!banner_) return;
  QPainter p(this);
  const QPixmap banner = MenuBanner(palette(), devicePixelRatioF());
  const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
  const QRect strip(frame, frame, kBannerWidth, height() - 2 * frame);
  p.fillRect(strip, BannerTop(palette()));
  p.drawPixmap(strip.left(), strip.bottom() + 1 - 200, banner);
}

}  // namespace tunebay::tray
