// A colour as a person reads it aloud: a rough name from its hue and
// lightness, then its red, green and blue ("Light orange (255, 200, 150)").
#pragma once

#include <QColor>
#include <QString>

QString ColorName(const QColor& color);
