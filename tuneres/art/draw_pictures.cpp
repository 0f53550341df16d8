// Draws the library's three pictures into the folder given as argument:
// logo.jpg (105, the start-up logo), logo_mask.jpg (106, white where the logo
// is opaque) and connecting.jpg (112, sixteen frames of a turning disc, one
// above the other). The JPEG files are committed; run the target
// tuneres_redraw_pictures after changing this drawing.
#include <QConicalGradient>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

constexpr int kLogoWidth = 440;
constexpr int kLogoHeight = 200;
constexpr int kFrameSide = 40;
constexpr int kFrames = 16;

const QColor kNight(0x15, 0x2a, 0x4a);
const QColor kTeal(0x1f, 0x8a, 0x99);

// A compact disc centred at centre, turned by angle degrees; the glint on
// its ring shows the turning.
void DrawDisc(QPainter& p, QPointF centre, qreal radius, qreal angle) {
  p.save();
  p.translate(centre);
  p.rotate(angle);
  QRadialGradient silver(QPointF(0, 0), radius);
  silver.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf8));
  silver.setColorAt(0.55, QColor(0xc9, 0xd0, 0xd8));
  silver.setColorAt(1.0, QColor(0x9b, 0xa6, 0xb2));
  p.setPen(QPen(QColor(0x6d, 0x78, 0x86), radius / 40.0));
  p.setBrush(silver);
  p.drawEllipse(QPointF(0, 0), radius, radius);

  // The rainbow sheen of the data side: two opposite bright fans.
  QConicalGradient sheen(QPointF(0, 0), 0);
  const QColor clear(255, 255, 255, 0);
  sheen.setColorAt(0.00, clear);
  sheen.setColorAt(0.06, QColor(255, 120, 200, 140));
  sheen.setColorAt(0.11, QColor(255, 236, 120, 170));
  sheen.setColorAt(0.16, QColor(110, 230, 255, 150));
  sheen.setColorAt(0.22, clear);
  sheen.setColorAt(0.50, clear);
  sheen.setColorAt(0.56, QColor(150, 130, 255, 120));
  sheen.setColorAt(0.61, QColor(120, 255, 190, 150));
  sheen.setColorAt(0.66, QColor(255, 220, 140, 120));
  sheen.setColorAt(0.72, clear);
  sheen.setColorAt(1.00, clear);
  p.setPen(Qt::NoPen);
  p.setBrush(sheen);
  p.drawEllipse(QPointF(0, 0), radius * 0.97, radius * 0.97);

  // Track grooves, faint.
  p.setBrush(Qt::NoBrush);
  for (qreal r = radius * 0.42; r < radius * 0.95; r += radius * 0.09) {
    p.setPen(QPen(QColor(255, 255, 255, 50), radius / 60.0));
    p.drawEllipse(QPointF(0, 0), r, r);
  }
  // The clamping ring and the hole.
  p.setPen(QPen(QColor(0x8a, 0x94, 0xa0), radius / 50.0));
  p.setBrush(QColor(0xe3, 0xe7, 0xeb, 230));
  p.drawEllipse(QPointF(0, 0), radius * 0.34, radius * 0.34);
  p.setPen(QPen(QColor(0x70, 0x7a, 0x86), radius / 60.0));
  p.setBrush(QColor(0x22, 0x26, 0x2c));
  p.drawEllipse(QPointF(0, 0), radius * 0.13, radius * 0.13);
  // A light glint on the ring makes the turning visible.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawEllipse(QPointF(radius * 0.24, 0), radius * 0.05, radius * 0.05);
  p.restore();
}

QPainterPath CardShape() {
  QPainterPath card;
  card.addRoundedRect(QRectF(70, 34, kLogoWidth - 78, kLogoHeight - 68), 22, 22);
  return card;
}

const QPointF kDiscCentre(96, kLogoHeight / 2.0);
constexpr qreal kDiscRadius = 84;

QImage DrawLogo() {
  QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  image.fill(kNight);  // outside the mask; dark, so edges do not glow
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(QPointF(0, 34), QPointF(0, kLogoHeight - 34));
  band.setColorAt(0.0, kTeal);
  band.setColorAt(1.0, kNight);
  p.setPen(Qt::NoPen);
  p.setBrush(band);
  p.drawPath(CardShape());
  // A soft light along the top of the card.
  QLinearGradient gloss(QPointF(0, 34), QPointF(0, 80));
  gloss.setColorAt(0.0, QColor(255, 255, 255, 70));
  gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(gloss);
  p.drawPath(CardShape());

  DrawDisc(p, kDiscCentre, kDiscRadius, -20);

  QFont title("DejaVu Sans");
  title.setBold(true);
  title.setPixelSize(46);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 90));
  const QRectF text_box(200, 52, 226, 64);
  p.drawText(text_box.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, "Tunebay");
  p.setPen(Qt::white);
  p.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, "Tunebay");
  QFont line("DejaVu Sans");
  line.setPixelSize(14);
  p.setFont(line);
  p.setPen(QColor(0xd8, 0xee, 0xf2));
  p.drawText(QRectF(203, 112, 226, 24), Qt::AlignLeft | Qt::AlignVCenter, "CD player and disc catalogue");
  return image;
}

QImage DrawMask() {
  QImage mask(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  mask.fill(Qt::black);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(CardShape());
  p.drawEllipse(kDiscCentre, kDiscRadius + 1, kDiscRadius + 1);
  p.setBrush(Qt::black);  // the desktop shows through the hole
  p.drawEllipse(kDiscCentre, kDiscRadius * 0.13 - 1, kDiscRadius * 0.13 - 1);
  return mask;
}

QImage DrawStrip() {
  QImage strip(kFrameSide, kFrameSide * kFrames, QImage::Format_RGB32);
  strip.fill(Qt::black);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  for (int frame = 0; frame < kFrames; ++frame) {
    QPointF centre(kFrameSide / 2.0, frame * kFrameSide + kFrameSide / 2.0);
    DrawDisc(p, centre, kFrameSide / 2.0 - 2, frame * 360.0 / kFrames);
  }
  return strip;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  QString path = folder + "/" + name;
  if (image.save(path, "JPG", 92)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  QString folder = QString::fromLocal8Bit(argv[1]);
  bool ok = Save(DrawLogo(), folder, "logo.jpg") && Save(DrawMask(), folder, "logo_mask.jpg") &&
            Save(DrawStrip(), folder, "connecting.jpg");
  return ok ? 0 : 1;
}
