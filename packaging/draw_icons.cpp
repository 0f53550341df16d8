// Draws the programs' icons for the hicolor theme: draw_icons FOLDER writes
// FOLDER/<size>x<size>/apps/{tunebay,rekkaapp}.png at the sizes desktops use.
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "tunebay/tray/tray_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icons FOLDER\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  using tunebay::tray::TrayPicture;
  const struct {
    const char* name;
    TrayPicture picture;
  } icons[] = {{"tunebay", TrayPicture::kProgram}, {"rekkaapp", TrayPicture::kDataDisc}};
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    QDir().mkpath(folder);
    for (const auto& icon : icons) {
      const QImage image = tunebay::tray::TrayIcon(icon.picture).pixmap(size, size).toImage();
      if (image.size() != QSize(size, size) || !image.save(folder + u'/' + QLatin1String(icon.name) + ".png")) {
        std::fprintf(stderr, "draw_icons: cannot write the %dx%d %s icon\n", size, size, icon.name);
        return 1;
      }
    }
  }
  return 0;
}
