#include "tunebay/tray/tray_pictures.h"

#include <functional>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include "tunebay/player_wnd.h"

namespace tunebay::tray {

namespace {

const QColor kOutline(20, 24, 32);

// The disc itself: silver with a rainbow sheen; phase turns the sheen.
void DrawDisc(QPainter* p, const QRectF& box, int sheen_angle, bool dim) {
  const QPointF centre = box.center();
  const qreal r = box.width() / 2;
  QRadialGradient body(centre, r);
  body.setColorAt(0.0, dim ? QColor(150, 150, 150) : QColor(250, 250, 252));
  body.setColorAt(0.7, dim ? QColor(120, 120, 120) : QColor(200, 206, 216));
  body.setColorAt(1.0, dim ? QColor(95, 95, 95) : QColor(150, 160, 176));
  p->setPen(QPen(kOutline, qMax<qreal>(1.0, r / 10)));
  p->setBrush(body);
  p->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
  if (!dim) {
    QConicalGradient shine(centre, sheen_angle);
    shine.setColorAt(0.00, QColor(120, 200, 255, 150));
    shine.setColorAt(0.12, QColor(255, 255, 255, 0));
    shine.setColorAt(0.50, QColor(255, 170, 230, 150));
    shine.setColorAt(0.62, QColor(255, 255, 255, 0));
    shine.setColorAt(1.00, QColor(120, 200, 255, 150));
    p->setPen(Qt::NoPen);
    p->setBrush(shine);
    p->drawEllipse(box.adjusted(r * 0.15, r * 0.15, -r * 0.15, -r * 0.15));
  }
  // The hole.
  const qreal hole = r * 0.28;
  p->setPen(QPen(kOutline, qMax<qreal>(1.0, r / 12)));
  p->setBrush(QColor(60, 66, 80));
  p->drawEllipse(centre, hole, hole);
}

// A badge in the lower right corner: a round plate with a glyph.
void DrawBadge(QPainter* p, const QRectF& box, const QColor& plate, const std::function<void(QRectF)>& glyph) {
  const qreal size = box.width() * 0.56;
  const QRectF badge(box.right() - size, box.bottom() - size, size, size);
  p->setPen(QPen(kOutline, qMax<qreal>(1.0, size / 10)));
  p->setBrush(plate);
  p->drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
  p->setPen(Qt::NoPen);
  p->setBrush(Qt::white);
  glyph(badge.adjusted(size * 0.25, size * 0.25, -size * 0.25, -size * 0.25));
}

void PlayGlyph(QPainter* p, const QRectF& g) {
  QPainterPath path;
  path.moveTo(g.left() + g.width() * 0.1, g.top());
  path.lineTo(g.right(), g.center().y());
  path.lineTo(g.left() + g.width() * 0.1, g.bottom());
  path.closeSubpath();
  p->drawPath(path);
}

void PauseGlyph(QPainter* p, const QRectF& g) {
  const qreal bar = g.width() * 0.36;
  p->drawRect(QRectF(g.left(), g.top(), bar, g.height()));
  p->drawRect(QRectF(g.right() - bar, g.top(), bar, g.height()));
}

void DataGlyph(QPainter* p, const QRectF& g) {
  // Three lines of a document.
  const qreal line = g.height() / 5;
  for (int i = 0; i < 3; ++i) p->drawRect(QRectF(g.left(), g.top() + i * 2 * line, g.width(), line));
}

void DrawPicture(QPainter* p, const QRectF& box, TrayPicture picture) {
  p->setRenderHint(QPainter::Antialiasing);
  const QRectF disc = box.adjusted(box.width() * 0.02, box.height() * 0.02, -box.width() * 0.12,
                                   -box.height() * 0.12);
  switch (picture) {
    case TrayPicture::kPlaying0:
    case TrayPicture::kPlaying1:
      DrawDisc(p, disc, picture == TrayPicture::kPlaying0 ? 30 : 120, false);
      DrawBadge(p, box, picture == TrayPicture::kPlaying0 ? QColor(30, 160, 60) : QColor(60, 200, 90),
                [p](QRectF g) { PlayGlyph(p, g); });
      break;
    case TrayPicture::kPaused0:
    case TrayPicture::kPaused1:
      DrawDisc(p, disc, 30, false);
      DrawBadge(p, box, picture == TrayPicture::kPaused0 ? QColor(230, 150, 20) : QColor(160, 110, 30),
                [p](QRectF g) { PauseGlyph(p, g); });
      break;
    case TrayPicture::kIdle:
    case TrayPicture::kProgram:
      DrawDisc(p, box.adjusted(box.width() * 0.04, box.height() * 0.04, -box.width() * 0.04, -box.height() * 0.04),
               30, false);
      break;
    case TrayPicture::kNoDisc: {
      // An empty tray: the outline of a disc, dashed, with no disc in it.
      const qreal w = qMax<qreal>(1.5, box.width() / 12);
      p->setBrush(Qt::NoBrush);
      p->setPen(QPen(kOutline, w + 2));
      p->drawEllipse(box.adjusted(w * 1.5, w * 1.5, -w * 1.5, -w * 1.5));
      p->setPen(QPen(QColor(190, 196, 206), w));
      p->drawEllipse(box.adjusted(w * 1.5, w * 1.5, -w * 1.5, -w * 1.5));
      QPen slash(QColor(200, 40, 40), w * 1.4);
      slash.setCapStyle(Qt::RoundCap);
      p->setPen(QPen(kOutline, w * 1.4 + 2, Qt::SolidLine, Qt::RoundCap));
      p->drawLine(box.topRight() + QPointF(-w * 3, w * 3), box.bottomLeft() + QPointF(w * 3, -w * 3));
      p->setPen(slash);
      p->drawLine(box.topRight() + QPointF(-w * 3, w * 3), box.bottomLeft() + QPointF(w * 3, -w * 3));
      break;
    }
    case TrayPicture::kDataDisc:
      DrawDisc(p, disc, 30, true);
      DrawBadge(p, box, QColor(40, 100, 200), [p](QRectF g) { DataGlyph(p, g); });
      break;
  }
}

class PictureEngine : public QIconEngine {
 public:
  explicit PictureEngine(TrayPicture picture) : picture_(picture) {}
  // Into the largest square centred in rect: a tray slot need not be square.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const int side = qMin(rect.width(), rect.height());
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->save();
    if (mode == QIcon::Disabled) painter->setOpacity(0.5);
    DrawPicture(painter, QRectF(square), picture_);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  // Panels without a scalable path pick from these; each is drawn when asked
  // for, and nothing is kept.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(side, side));
    return sizes;
  }
  QIconEngine* clone() const override { return new PictureEngine(picture_); }
  QString key() const override { return QStringLiteral("tunebay-tray"); }

 private:
  TrayPicture picture_;
};

}  // namespace

QIcon TrayIcon(TrayPicture picture) { return QIcon(new PictureEngine(picture)); }

TrayPicture PictureForState(int state, bool has_data_track, int phase) {
  switch (state) {
    case kStatePlaying: return phase ? TrayPicture::kPlaying1 : TrayPicture::kPlaying0;
    case kStatePaused: return phase ? TrayPicture::kPaused1 : TrayPicture::kPaused0;
    case kStateIdle: return TrayPicture::kIdle;
    default: return has_data_track ? TrayPicture::kDataDisc : TrayPicture::kNoDisc;
  }
}

}  // namespace tunebay::tray
