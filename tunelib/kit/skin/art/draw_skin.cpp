// Draws the skin that ships beside the programs: SKIN.BMP, a light woven
// texture of greys between about 160 and 245, so that the tint keeps it in
// the upper part between the palette's shadow and light colours. The file is
// committed; run the target kit_redraw_skin after changing this drawing.
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  constexpr int kSide = 64;
  QImage skin(kSide, kSide, QImage::Format_RGB32);
  QRandomGenerator noise(7);  // the same texture every time
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int weave = ((x / 4 + y / 4) % 2 == 0) ? 24 : 0;
      int thread = (x % 4 == 0 || y % 4 == 0) ? 30 : 0;
      int v = 190 + weave + static_cast<int>(noise.bounded(30)) - thread;
      skin.setPixel(x, y, qRgb(v, v, v));
    }
  }
  if (!skin.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
