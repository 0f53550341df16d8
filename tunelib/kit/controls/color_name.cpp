#include "tunelib/kit/controls/color_name.h"

namespace {

QString GreyName(int lightness) {
  if (lightness >= 250) return QStringLiteral("White");
  if (lightness <= 5) return QStringLiteral("Black");
  if (lightness > 170) return QStringLiteral("Light grey");
  if (lightness > 85) return QStringLiteral("Grey");
  return QStringLiteral("Dark grey");
}

// Twelve hues, 30 degrees apart, starting at red.
QString HueName(int hue) {
  static const char* const kHues[] = {"red",  "orange", "yellow", "yellow green", "green",  "spring green",
                                      "cyan", "azure",  "blue",   "violet",       "magenta", "rose"};
  return QString::fromLatin1(kHues[((hue + 15) / 30) % 12]);
}

QString ShadeOf(int lightness) {
  if (lightness > 200) return QStringLiteral("Pale ");
  if (lightness > 150) return QStringLiteral("Light ");
  if (lightness < 40) return QStringLiteral("Very dark ");
  if (lightness < 90) return QStringLiteral("Dark ");
  return {};
}

}  // namespace

QString ColorName(const QColor& color) {
  const QColor hsl = color.toHsl();
  const int lightness = hsl.lightness();
  QString name;
  if (hsl.hslHue() < 0 || hsl.hslSaturation() < 20) {
    name = GreyName(lightness);
  } else {
    name = ShadeOf(lightness) + HueName(hsl.hslHue());
    name[0] = name[0].toUpper();
  }
  return QStringLiteral("%1 (%2, %3, %4)").arg(name).arg(color.red()).arg(color.green()).arg(color.blue());
}
