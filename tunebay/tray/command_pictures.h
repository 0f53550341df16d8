// Pictures of the menu commands: the desktop's icon of the same meaning when
// its icon theme has one, else the player's own 16 x 16 picture (a strip of
// 22, one per command id that has a picture).
#pragma once

#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace tunebay::tray {

// Command ids of the strip's pictures, in order.
inline constexpr int kStripIds[22] = {107,   106,   32807, 32808, 32780, 32773, 32771, 32791,
                                      32796, 32797, 32798, 32804, 32776, 118,   119,   102,
                                      120,   32806, 32814, 32815, 32816, 32817};
inline constexpr int kStripPictureSize = 16;

// The whole strip (22 pictures side by side on a transparent ground).
QPixmap CommandStrip();

// A command's picture, a null icon when it has none.
QIcon CommandPicture(int command_id);

// The side banner of the menu (22 pixels wide, 200 high), in the palette's
// highlight and highlighted text; above it the strip has BannerTop.
QPixmap MenuBanner(const QPalette& palette, qreal device_pixel_ratio = 1.0);
QColor BannerTop(const QPalette& palette);

}  // namespace tunebay::tray
