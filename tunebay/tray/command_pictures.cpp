#include "tunebay/tray/command_pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <iterator>

#include "tunebay/tray/command_table.h"

namespace tunebay::tray {

namespace {

// The loudspeakers of the strip with one and with two waves.
constexpr int kCmdVolumeLow = 32814;
constexpr int kCmdVolumeHigh = 32815;

// Standard names of the desktop's icon themes for the commands that have one.
const char* ThemeName(int id) {
  switch (id) {
    case kCmdSkipBackwards: return "media-seek-backward";
    case kCmdSkipForwards: return "media-seek-forward";
    case kCmdPrevious: return "media-skip-backward";
    case kCmdNext: return "media-skip-forward";
    case kCmdEject: return "media-eject";
    case kCmdPause: return "media-playback-pause";
    case kCmdStop: return "media-playback-stop";
    case kCmdTrack: return "audio-x-generic";
    case kCmdSubmit: return "mail-send";
    case kCmdFindOnWeb: return "web-browser";
    case kCmdExit: return "application-exit";
    case kCmdContinuous: return "media-playlist-repeat";
    case kCmdRandom: return "media-playlist-shuffle";
    case kCmdMute: return "audio-volume-muted";
    case kCmdVolumeControls: return "multimedia-volume-control";
    case kCmdOpen: return "folder-open";
    case kCmdExplore: return "system-file-manager";
    case kCmdAcquire: return "network-receive";
    case kCmdBrowse: return "media-optical";
    case kCmdLyricsMenu: return "text-x-generic";
    case kCmdVolumeLow: return "audio-volume-medium";
    case kCmdVolumeHigh: return "audio-volume-high";
    default: return nullptr;
  }
}

const QColor kInk(30, 34, 44);
const QColor kBlue(40, 100, 200);
const QColor kGreen(30, 150, 60);
const QColor kRed(200, 50, 40);

QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  path.lineTo(c);
  path.closeSubpath();
  return path;
}

// One 16 x 16 picture.
void DrawCommand(QPainter* p, int id) {
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(kInk);
  switch (id) {
    case kCmdSkipBackwards:
      p->drawPath(Triangle({8, 3}, {8, 13}, {1, 8}));
      p->drawPath(Triangle({15, 3}, {15, 13}, {8, 8}));
      break;
    case kCmdSkipForwards:
      p->drawPath(Triangle({1, 3}, {1, 13}, {8, 8}));
      p->drawPath(Triangle({8, 3}, {8, 13}, {15, 8}));
      break;
    case kCmdPrevious:
      p->drawRect(QRectF(2, 3, 2, 10));
      p->drawPath(Triangle({14, 3}, {14, 13}, {4, 8}));
      break;
    case kCmdNext:
      p->drawPath(Triangle({2, 3}, {2, 13}, {12, 8}));
      p->drawRect(QRectF(12, 3, 2, 10));
      break;
    case kCmdEject:
      p->drawPath(Triangle({8, 2}, {15, 10}, {1, 10}));
      p->drawRect(QRectF(1, 12, 14, 2.5));
      break;
    case kCmdPause:
      p->drawRect(QRectF(3, 2, 3.5, 12));
      p->drawRect(QRectF(9.5, 2, 3.5, 12));
      break;
    case kCmdStop:
      p->drawRect(QRectF(3, 3, 10, 10));
      break;
    case kCmdTrack:
    case kCmdLyricsMenu: {
      // A note; the lyrics menu's note has a line of text beside it.
      p->setBrush(id == kCmdTrack ? kBlue : kGreen);
      p->drawEllipse(QRectF(2, 10, 6, 4.5));
      p->drawRect(QRectF(6.5, 2, 1.6, 10));
      p->drawPath(Triangle({8, 2}, {13, 4.5}, {8, 6}));
      if (id == kCmdLyricsMenu) {
        p->setBrush(kInk);
        p->drawRect(QRectF(10, 9, 5, 1.5));
        p->drawRect(QRectF(10, 12, 5, 1.5));
      }
      break;
    }
    case kCmdAcquire:
    case kCmdSubmit: {
      // A globe with an arrow into it (acquire) or out of it (submit).
      p->setPen(QPen(kBlue, 1.2));
      p->setBrush(QColor(190, 215, 250));
      p->drawEllipse(QRectF(1.5, 1.5, 10, 10));
      p->drawLine(QPointF(6.5, 1.5), QPointF(6.5, 11.5));
      p->drawLine(QPointF(1.5, 6.5), QPointF(11.5, 6.5));
      p->setPen(Qt::NoPen);
      p->setBrush(id == kCmdAcquire ? kGreen : kRed);
      if (id == kCmdAcquire) {
        p->drawRect(QRectF(11.5, 7, 2.5, 4));
        p->drawPath(Triangle({9.5, 11}, {16, 11}, {12.75, 15}));
      } else {
        p->drawRect(QRectF(11.5, 11, 2.5, 4));
        p->drawPath(Triangle({9.5, 11}, {16, 11}, {12.75, 7}));
      }
      break;
    }
    case kCmdFindOnWeb: {
      p->setPen(QPen(kBlue, 1.2));
      p->setBrush(QColor(190, 215, 250));
      p->drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p->drawEllipse(QRectF(5, 1.5, 6, 13));
      p->drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      break;
    }
    case kCmdExit: {
      // A door with an arrow leaving it.
      p->setBrush(QColor(150, 100, 50));
      p->drawRect(QRectF(2, 1, 8, 14));
      p->setBrush(QColor(240, 220, 120));
      p->drawEllipse(QRectF(7, 8, 1.6, 1.6));
      p->setBrush(kRed);
      p->drawRect(QRectF(9, 7, 4, 2));
      p->drawPath(Triangle({12, 4}, {16, 8}, {12, 12}));
      break;
    }
    case kCmdContinuous: {
      QPen pen(kInk, 1.8);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      p->drawArc(QRectF(2, 3, 12, 10), 30 * 16, 300 * 16);
      p->setPen(Qt::NoPen);
      p->setBrush(kInk);
      p->drawPath(Triangle({10.5, 1.5}, {15.5, 4.5}, {11, 7.5}));
      break;
    }
    case kCmdRandom: {
      QPen pen(kInk, 1.8);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      p->drawLine(QPointF(1, 4), QPointF(11, 12));
      p->drawLine(QPointF(1, 12), QPointF(11, 4));
      p->setPen(Qt::NoPen);
      p->setBrush(kInk);
      p->drawPath(Triangle({10, 1}, {15.5, 4}, {10, 7}));
      p->drawPath(Triangle({10, 9}, {15.5, 12}, {10, 15}));
      break;
    }
    case kCmdMute:
    case kCmdVolumeControls:
    case kCmdVolumeLow:
    case kCmdVolumeHigh: {
      // A loudspeaker; muted with a red cross, the controls with sliders.
      p->drawRect(QRectF(1, 5.5, 3, 5));
      p->drawPath(Triangle({3, 8}, {9, 2}, {9, 14}));
      QPen pen(id == kCmdMute ? kRed : kInk, 1.5);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      if (id == kCmdMute) {
        p->drawLine(QPointF(10.5, 5.5), QPointF(15, 10.5));
        p->drawLine(QPointF(15, 5.5), QPointF(10.5, 10.5));
      } else if (id == kCmdVolumeControls) {
        p->drawLine(QPointF(11, 3), QPointF(11, 13));
        p->drawLine(QPointF(14, 3), QPointF(14, 13));
        p->setPen(Qt::NoPen);
        p->setBrush(kBlue);
        p->drawRect(QRectF(9.5, 9, 3, 2));
        p->drawRect(QRectF(12.5, 5, 3, 2));
      } else {
        p->drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
        if (id == kCmdVolumeHigh) p->drawArc(QRectF(7, 1, 9, 14), -60 * 16, 120 * 16);
      }
      break;
    }
    case kCmdBrowse: {
      // A stack of discs: the catalogue.
      p->setPen(QPen(kInk, 1));
      for (int i = 0; i < 3; ++i) {
        p->setBrush(i == 2 ? QColor(250, 230, 140) : QColor(220, 200, 110));
        p->drawEllipse(QRectF(1.5, 9 - i * 3.5, 13, 5));
      }
      break;
    }
    case kCmdOpen:
    case kCmdExplore: {
      // A folder; explore adds a magnifier.
      p->setPen(QPen(QColor(150, 110, 20), 1));
      p->setBrush(QColor(240, 200, 90));
      p->drawRect(QRectF(1.5, 4.5, 13, 9));
      p->drawRect(QRectF(1.5, 2.5, 5, 2));
      if (id == kCmdExplore) {
        p->setPen(QPen(kInk, 1.6));
        p->setBrush(QColor(255, 255, 255, 200));
        p->drawEllipse(QRectF(6, 6, 6, 6));
        p->drawLine(QPointF(11.2, 11.2), QPointF(15, 15));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

QPixmap CommandStrip() {
  QPixmap strip(kStripPictureSize * static_cast<int>(std::size(kStripIds)), kStripPictureSize);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  for (size_t i = 0; i < std::size(kStripIds); ++i) {
    painter.save();
    painter.translate(static_cast<qreal>(i) * kStripPictureSize, 0);
    DrawCommand(&painter, kStripIds[i]);
    painter.restore();
  }
  return strip;
}

QIcon CommandPicture(int command_id) {
  static QHash<int, QIcon> cache;
  if (auto found = cache.constFind(command_id); found != cache.constEnd()) return *found;
  QIcon icon;
  for (size_t i = 0; i < std::size(kStripIds); ++i) {
    if (kStripIds[i] != command_id) continue;
    static const QPixmap strip = CommandStrip();
    const QIcon own(strip.copy(static_cast<int>(i) * kStripPictureSize, 0, kStripPictureSize, kStripPictureSize));
    const char* name = ThemeName(command_id);
    icon = name ? QIcon::fromTheme(QString::fromLatin1(name), own) : own;
    break;
  }
  cache.insert(command_id, icon);
  return icon;
}

QColor BannerTop(const QPalette& palette) {
  // The highlight fading a third of the way into the menu's ground.
  const QColor h = palette.color(QPalette::Highlight), w = palette.color(QPalette::Window);
  return QColor((2 * h.red() + w.red()) / 3, (2 * h.green() + w.green()) / 3, (2 * h.blue() + w.blue()) / 3);
}

QPixmap MenuBanner(const QPalette& palette, qreal device_pixel_ratio) {
  QPixmap banner(QSize(22, 200) * device_pixel_ratio);
  banner.setDevicePixelRatio(device_pixel_ratio);
  QPainter p(&banner);
  QLinearGradient ground(0, 0, 0, 200);
  ground.setColorAt(0.0, BannerTop(palette));
  ground.setColorAt(0.6, palette.color(QPalette::Highlight));
  ground.setColorAt(1.0, palette.color(QPalette::Highlight));
  p.fillRect(QRect(0, 0, 22, 200), ground);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(15);
  p.setFont(font);
  p.setPen(palette.color(QPalette::HighlightedText));
  p.translate(16, 194);
  p.rotate(-90);
  p.drawText(0, 0, QStringLiteral("Tunebay"));
  return banner;
}

}  // namespace tunebay::tray
