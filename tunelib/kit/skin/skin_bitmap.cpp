#include "tunelib/kit/skin/skin_bitmap.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include "platform/registry/registry.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace {

constexpr char kSkinFile[] = "SKIN.BMP";

QImage ReadSkin(const QString& path) {
  QImageReader reader(path, "bmp");
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > kMaxSkinSide || size.height() > kMaxSkinSide) {
    return {};
  }
  return reader.read();
}

int Between(int from, int to, int gray) { return from + gray * (to - from) / 256; }

// Set only by SetSkinFolders on the user-interface thread.
QStringList& FolderOverride() {
  static QStringList folders;
  return folders;
}

}  // namespace

QStringList SkinFolders() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return {QApplication::applicationDirPath(), QString::fromStdString(vantrel::registry::ConfigDir()),
          QStringLiteral(VANTREL_INSTALL_DATADIR)};
}

void SetSkinFolders(const QStringList& folders) { FolderOverride() = folders; }

QImage LoadSkin(const QPalette& palette) {
  for (const QString& folder : SkinFolders()) {
    QString path = QDir(folder).filePath(kSkinFile);
    if (!QFileInfo::exists(path)) continue;
    QImage skin = ReadSkin(path);
    if (skin.isNull()) return {};  // a broken skin is no skin
    return TintSkin(skin, palette.color(QPalette::Active, QPalette::Dark),
                    palette.color(QPalette::Active, QPalette::Light));
  }
  return {};
}

QImage TintSkin(const QImage& source, QColor shadow, QColor highlight) {
  QImage out = source.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      int gray = (qBlue(row[x]) + qGreen(row[x]) + qRed(row[x])) / 3;
      row[x] = qRgb(Between(shadow.red(), highlight.red(), gray), Between(shadow.green(), highlight.green(), gray),
                    Between(shadow.blue(), highlight.blue(), gray));
    }
  }
  return out;
}

void TileSkin(QPainter& painter, const QImage& skin, const QRect& rect, const QPoint& offset) {
  if (skin.isNull() || rect.isEmpty()) return;
  const int w = skin.width(), h = skin.height();
  // The first tile starts at or before the rectangle's corner, on the grid
  // that the offset shifts.
  auto first = [](int edge, int shift, int step) {
    int start = edge - ((edge + shift) % step + step) % step;
    return start;
  };
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  for (int y = first(rect.top(), offset.y(), h); y <= rect.bottom(); y += h) {
    for (int x = first(rect.left(), offset.x(), w); x <= rect.right(); x += w) painter.drawImage(x, y, skin);
  }
  painter.restore();
}

void PaintCaptionBand(QPainter& painter, const QRect& band, bool active) {
  if (!AreCustomCaptionsEnabled() || !IsTrueColorDisplay() || band.isEmpty()) return;
  CaptionColors colors = GetCaptionColors();
  QColor from = active ? colors.active_start : colors.inactive_start;
  QColor to = active ? colors.active_end : colors.inactive_end;
  if (from.rgb() == qRgb(0, 0, 0) && to.rgb() == qRgb(0, 0, 0)) {
    // The window's own palette: the highlight (a mid tone when inactive)
    // fading halfway into the window's ground, so that the band stays as
    // dark or as light as the window it sits on.
    const auto* window = dynamic_cast<const QWidget*>(painter.device());
    const QPalette palette = window ? window->palette() : QApplication::palette();
    from = palette.color(active ? QPalette::Highlight : QPalette::Mid);
    const QColor ground = palette.color(QPalette::Window);
    to = QColor((from.red() + ground.red()) / 2, (from.green() + ground.green()) / 2, (from.blue() + ground.blue()) / 2);
  }
  // 128 strips, strip i coloured start + (end − start) × i / 127.
  for (int i = 0; i < 128; ++i) {
    int left = band.left() + band.width() * i / 128, right = band.left() + band.width() * (i + 1) / 128;
    QColor strip(from.red() + (to.red() - from.red()) * i / 127, from.green() + (to.green() - from.green()) * i / 127,
                 from.blue() + (to.blue() - from.blue()) * i / 127);
    painter.fillRect(QRect(left, band.top(), right - left, band.height()), strip);
  }
}
