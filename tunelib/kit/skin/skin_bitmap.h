// The skin: the picture "SKIN.BMP" beside the program (or, failing that, in
// the configuration folder), tinted between the palette's shadow and light
// colours and tiled behind the skinned dialogs. Any picture that cannot be
// read (missing, damaged, empty, or larger than kMaxSkinSide on a side)
// gives no skin: the dialog keeps the standard look.
#pragma once

#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>

class QPainter;
class QRect;
class QPoint;

inline constexpr int kMaxSkinSide = 2048;

// The folders searched for SKIN.BMP, in order. SetSkinFolders replaces them
// for the whole process (tests use folders of their own); an empty list
// restores the program's folder, the configuration folder and the
// installed data folder.
QStringList SkinFolders();
void SetSkinFolders(const QStringList& folders);

// The tinted skin for palette, or a null image when there is none.
QImage LoadSkin(const QPalette& palette);

// Each pixel's grey level g = (blue + green + red) / 3 placed between shadow
// S and highlight H: S + g × (H − S) / 256 per colour, in integers.
QImage TintSkin(const QImage& source, QColor shadow, QColor highlight);

// Tiles skin over rect; offset is where rect lies in the pattern, so that a
// page continues the pattern of its sheet.
void TileSkin(QPainter& painter, const QImage& skin, const QRect& rect, const QPoint& offset);

// The gradient band along the top of a skinned window (height kCaptionBand).
inline constexpr int kCaptionBand = 6;
void PaintCaptionBand(QPainter& painter, const QRect& band, bool active);
